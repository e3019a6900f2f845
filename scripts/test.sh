#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests on Qt's
# offscreen platform, desktop tests in their own Xvfb with openbox and xcompmgr.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure
