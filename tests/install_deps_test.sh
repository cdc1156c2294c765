#!/usr/bin/env bash
# The dependency script's decisions, without installing anything: what it would install for a
# given set of present packages, and how it refuses when it cannot install.
set -uo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/tools/install-deps.sh"
failures=0

all_build="g++ make cmake"
all_test="$all_build libgtest-dev libbenchmark-dev nlohmann-json3-dev"

# expect NAME PRESENT ARGS... -- EXPECTED_STATUS EXPECTED_OUTPUT
check() {
  local name="$1" present="$2" want_status="$3" want_output="$4"
  shift 4
  local output status
  output="$(KESTREL_DEPS_PRESENT="$present" bash "$script" "$@" 2>&1)"
  status=$?
  if [ "$status" != "$want_status" ] || [ "$output" != "$want_output" ]; then
    echo "FAIL $name: status $status, output:"
    echo "$output"
    echo "  wanted status $want_status, output: $want_output"
    failures=$((failures + 1))
  fi
}

check "all present: nothing done, nothing said" "$all_test" 0 "" --dry-run test
check "all present without --dry-run installs nothing" "$all_test" 0 "" test
check "fresh toolchain, test group" "$all_build" 0 \
  "would install: libgtest-dev libbenchmark-dev nlohmann-json3-dev" --dry-run test
check "build group needs only the toolchain" "$all_build" 0 "" --dry-run build
check "nothing present, build group" "" 0 "would install: g++ make cmake" --dry-run build
check "a package named twice is installed once" "$all_test" 0 \
  "would install: g++-mingw-w64-x86-64-posix wine wine64 clang libclang-rt-14-dev pkgconf dpkg-dev gawk lintian devscripts groff-base mandoc strace" \
  --dry-run test ci
check "a prefix of a package's name is not that package" "g++ make cmake libgtest" 0 \
  "would install: libgtest-dev libbenchmark-dev nlohmann-json3-dev" --dry-run test
check "no group is a usage error" "" 2 "usage: tools/install-deps.sh [--dry-run] build|test|ci ..."
check "an unknown group is a usage error" "" 2 \
  "usage: tools/install-deps.sh [--dry-run] build|test|ci ..." docs

# Without apt-get it stops, naming the packages and the line to run as root.
bare="$(mktemp -d)"
trap 'rm -rf "$bare"' EXIT
for tool in bash dpkg-query; do
  command -v "$tool" >/dev/null && ln -s "$(command -v "$tool")" "$bare/$tool"
done
output="$(KESTREL_DEPS_PRESENT="$all_build" PATH="$bare" "$bare/bash" "$script" test 2>&1)"
status=$?
expected="install-deps: missing Debian packages: libgtest-dev libbenchmark-dev nlohmann-json3-dev
install-deps: there is no apt-get here; as root, run:
    apt-get update && apt-get install -y --no-install-recommends libgtest-dev libbenchmark-dev nlohmann-json3-dev"
if [ "$status" != 1 ] || [ "$output" != "$expected" ]; then
  echo "FAIL no apt-get: status $status, output:"
  echo "$output"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "install-deps: every decision as expected"
exit $((failures > 0))
