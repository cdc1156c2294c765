#!/usr/bin/env bash
# Runs the whole test suite: installs the Debian packages it needs when they are missing, then
# configures, builds and runs every unit and end-to-end test (the default preset) with one job
# per processor.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh test
jobs="$(nproc 2>/dev/null || echo 2)"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$jobs}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"
cmake --workflow --preset default
