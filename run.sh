#!/bin/sh
# Sets up the machine, builds, and starts the bridge in the working folder
# demo/. With a display its window opens; without one it runs headless and
# prints each contact. Try it with: scripts/send-sample
set -eu
cd "$(dirname "$0")"
scripts/setup
scripts/build
mkdir -p demo
cd demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ../build/bin/tarvex "$@"
else
    exec ../build/bin/tarvex --headless "$@"
fi
