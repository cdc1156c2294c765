#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing (tools/install-deps.sh),
# builds Kestrel, compiles the bundled sample (examples/) into a FrontDoor directory under
# build/sample/, runs the export there and shows the outbound file it wrote.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/default"
sample="$root/build/sample"

cd "$root"
bash tools/install-deps.sh test
cmake --preset default >/dev/null
cmake --build --preset default --target kestrel fdcompile --parallel "$(nproc 2>/dev/null || echo 2)"

rm -rf "$sample"
mkdir -p "$sample"

# SETUP.FD and the FD variable hold paths of at most 71 characters. A short checkout path is used
# as it stands; a long one is reached as drive C:, the way a DOS emulator mounts a directory.
if [ "${#sample}" -le 60 ]; then
  setup_path="$sample/"
  fd_dir="$sample"
else
  setup_path='C:\'
  fd_dir='C:'
  export KESTREL_DRIVE_C="$sample"
fi

"$build/tools/fdcompile" --points examples/POINTS.TXT --setup-path "$setup_path" \
  examples/NODELIST.TXT "$sample"
cp examples/KESTREL.CFG "$sample/KESTREL.CFG"

cd "$sample"
status=0
FD="$fd_dir" "$build/app/kestrel" /CONFIG:KESTREL.CFG || status=$?
echo
echo
echo "kestrel ended with exit status $status"

if [ -f USERS.TXT ]; then
  echo "--- $sample/USERS.TXT (code page 437, lines end in CR LF) ---"
  if ! iconv -f CP437 -t UTF-8 USERS.TXT 2>/dev/null | tr -d '\r'; then
    tr -d '\r' < USERS.TXT
  fi
fi
exit "$status"
