#!/bin/sh
# Sets up the machine, builds, and starts the bridge in the working folder
# demo/ on a demo contest. With a display its window opens, with the
# manager's beside it; without one the bridge runs headless and prints each
# contact. Try it with: scripts/send-sample
set -eu
cd "$(dirname "$0")"
scripts/setup
scripts/build tarvex morvel make-contest
mkdir -p demo
# A new user gets a contest to log into, made as the manager makes one.
if [ ! -f demo/Pellix.db3 ]; then
    build/bin/make-contest demo "Winter VHF Sprint" VK2XY QF56OD "$(date -u +%Y-%m-%d)"
fi
cd demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # The manager beside the bridge: "Open contest" on demo/ shows the log grow.
    [ -f Morvel.ini ] || printf '[General]\r\nPellix_DB=%s/Pellix.db3\r\n' "$(pwd)" > Morvel.ini
    ../build/bin/morvel &
    exec ../build/bin/tarvex "$@"
else
    exec ../build/bin/tarvex --headless "$@"
fi
