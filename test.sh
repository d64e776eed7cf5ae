#!/bin/sh
# Sets up the machine, builds, and runs the whole test suite through CTest.
set -eu
cd "$(dirname "$0")"
scripts/setup
scripts/build
cd build
ctest -j2 --output-on-failure --timeout 300
