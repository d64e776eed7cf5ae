#!/bin/sh
# Sets up the machine, builds, and starts the bridge in the working folder
# demo/. With a display its window opens; without one it runs headless and
# prints each contact. Try it with: scripts/send-sample
set -eu
cd "$(dirname "$0")"
scripts/setup
scripts/build tarvex make-contest
mkdir -p demo
# A new user gets a contest to log into, made as the manager makes one.
if [ ! -f demo/Pellix.db3 ]; then
    build/bin/make-contest demo "Winter VHF Sprint" VK2XY QF56OD "$(date -u +%Y-%m-%d)"
fi
cd demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ../build/bin/tarvex "$@"
else
    exec ../build/bin/tarvex --headless "$@"
fi
