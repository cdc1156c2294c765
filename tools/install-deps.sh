#!/usr/bin/env bash
# Installs the Debian packages that a build of Kestrel needs, when they are missing, and nothing
# when everything is present (then it asks nothing either). One list serves the README's two
# commands and continuous integration.
#
#   tools/install-deps.sh [--dry-run] GROUP...
#
# Groups (each takes in the ones before it):
#   build   the library and the programs: a C++ compiler, make, cmake
#   test    the whole test suite: GoogleTest, Google Benchmark, nlohmann-json (kestrel-query)
#   ci      what CI runs besides: the Windows cross build and Wine, clang's fuzzer, the package
#           tools and checkers, the man-page linters, awk for the benchmarks
#
# --dry-run prints what would be installed and installs nothing. KESTREL_DEPS_PRESENT, when set,
# is the list of packages taken as installed instead of asking dpkg (the tests use both).
# Exit status: 0 when everything is there (or was installed), 1 when something is missing and
# cannot be installed here (no apt-get, no root and no sudo, or apt-get failed), 2 on a usage
# error.
set -euo pipefail

build_packages=(g++ make cmake)
test_packages=(libgtest-dev libbenchmark-dev nlohmann-json3-dev)
ci_packages=(g++-mingw-w64-x86-64-posix wine wine64 clang libclang-rt-14-dev pkgconf dpkg-dev
  gawk lintian devscripts groff-base mandoc strace)

usage() {
  echo "usage: tools/install-deps.sh [--dry-run] build|test|ci ..." >&2
  exit 2
}

dry_run=0
groups=()
for arg in "$@"; do
  case "$arg" in
    --dry-run) dry_run=1 ;;
    build | test | ci) groups+=("$arg") ;;
    *) usage ;;
  esac
done
((${#groups[@]})) || usage

wanted=("${build_packages[@]}")
for group in "${groups[@]}"; do
  case "$group" in
    test) wanted+=("${test_packages[@]}") ;;
    ci) wanted+=("${test_packages[@]}" "${ci_packages[@]}") ;;
  esac
done

# Whether PACKAGE is installed: from KESTREL_DEPS_PRESENT when set, else from dpkg.
is_present() {
  if [ -n "${KESTREL_DEPS_PRESENT+set}" ]; then
    [[ " $KESTREL_DEPS_PRESENT " == *" $1 "* ]]
    return
  fi
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

if [ -z "${KESTREL_DEPS_PRESENT+set}" ] && ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; make sure these (or their equivalents) are installed:" \
    "$(printf '%s ' "${wanted[@]}" | sort -u | tr '\n' ' ')" >&2
  exit 0
fi

missing=()
declare -A seen=()
for package in "${wanted[@]}"; do
  [ -n "${seen[$package]+set}" ] && continue
  seen[$package]=1
  is_present "$package" || missing+=("$package")
done
((${#missing[@]})) || exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if ((dry_run)); then
  echo "would install: ${missing[*]}"
  exit 0
fi

cannot_install() {
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: $1; as root, run:" >&2
  echo "    apt-get update && $line" >&2
  exit 1
}

command -v apt-get >/dev/null 2>&1 || cannot_install "there is no apt-get here"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null 2>&1 || cannot_install "this user is not root and there is no sudo"
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq || cannot_install "apt-get update failed"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive $line ||
  cannot_install "apt-get install failed"
