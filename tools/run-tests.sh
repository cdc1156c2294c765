#!/usr/bin/env bash
# Runs the whole test suite: installs the Debian packages it needs when they are missing, then
# configures, builds and runs every unit and end-to-end test (the default preset).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh test
cmake --workflow --preset default
