#!/usr/bin/env bash
# fdcompile on a generated text nodelist: NODES systems in nets of 100 (a Host line first) and
# PER_NODE points under each in a point list. Prints the wall time and peak memory of five runs
# (/usr/bin/time -v) and their medians. Given a second build BASELINE, runs the two in turn,
# prints the medians of each and compares their directories file by file with cmp.
# Usage: fdcompile_bench.sh FDCOMPILE [NODES] [PER_NODE] [BASELINE]
set -euo pipefail

fdcompile="$1"
nodes="${2:-100000}"
perNode="${3:-3}"
baseline="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

LC_ALL=C awk -v nodes="$nodes" -v ppn="$perNode" -v dir="$work" 'BEGIN {
  list = dir "/NODELIST.001"; points = dir "/POINTS.TXT"
  for (i = 0; i < nodes; i++) {
    net = int(i / 100); zone = 1 + int(net / 500); n = 100 + net % 500; f = i % 100
    if (zone != lastZone) { printf "Zone,%d,Zone_%d,Town,Zone_Sysop,-,9600\r\n", zone, zone > list; lastZone = zone }
    if (f == 0) printf "Host,%d,Net_%d,Town,Host_Sysop_%d,-,9600\r\n", n, n, i > list
    else printf ",%d,System_%d,Town_%d,Node_Sysop_%d,1-555-%d,9600,CM,XA\r\n", f, i, i, i, i > list
    printf "Boss,%d:%d/%d\r\n", zone, n, f > points
    for (p = 1; p <= ppn; p++) printf ",%d,Point_%d,Town,Point_%d_%d,-,9600\r\n", p, p, i, p > points
  } }'

median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
# One run of program into directory out: "WALL PEAK" (seconds, KiB).
measure() {
  rm -rf "$2"
  /usr/bin/time -v -o "$work/time.txt" "$1" --setup-path 'C:\FD\' --points "$work/POINTS.TXT" \
    "$work/NODELIST.001" "$2" >/dev/null
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ print ($1 * 60 + $2) }')"
  echo "$wall $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
}

walls=(); peaks=(); baseWalls=(); basePeaks=()
for run in 1 2 3 4 5; do
  read -r wall peak < <(measure "$fdcompile" "$work/out")
  echo "run $run: wall $wall s, peak RSS $peak KiB"
  walls+=("$wall"); peaks+=("$peak")
  if [ -n "$baseline" ]; then
    read -r wall peak < <(measure "$baseline" "$work/base")
    echo "run $run, baseline: wall $wall s, peak RSS $peak KiB"
    baseWalls+=("$wall"); basePeaks+=("$peak")
  fi
done
echo "fdcompile median: wall $(median "${walls[@]}") s, peak RSS $(median "${peaks[@]}") KiB"
if [ -n "$baseline" ]; then
  echo "baseline median: wall $(median "${baseWalls[@]}") s, peak RSS $(median "${basePeaks[@]}") KiB"
  same=yes
  for file in "$work/base"/*; do
    cmp -s "$file" "$work/out/$(basename "$file")" || { echo "differs: $(basename "$file")"; same=no; }
  done
  [ "$(ls "$work/base")" = "$(ls "$work/out")" ] || { echo "the file names differ"; same=no; }
  echo "directories byte for byte the same: $same"
fi
