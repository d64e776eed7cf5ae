#!/bin/sh
# The intake's figures side by side in one run: send-to-row at 0 and 50,000
# rows, disk syncs per contact (lone and in a burst of 1,000), the window
# thread's longest event under another program's lock, and a burst of 20,000
# datagrams into the built bridge until its rows are in the database.
# Usage: bench/run_intake_benches.sh [build folder, "build" by default]
set -e
build=${1:-build}
"$build/bin/intake_road_bench"
"$build/bin/burst_bench" 20000
