#!/usr/bin/env bash
# fdcompile on a generated text nodelist: NODES systems in nets of 100 (a Host line first) and
# PER_NODE points under each in a point list (0: none). Prints the wall time and peak memory of
# RUNS runs (/usr/bin/time -v, default 5) and their medians. Given a second build BASELINE, runs
# the two in turn, prints the medians of each and compares their directories file by file with
# cmp.
#
# PEER_COMPILE names another compiler to pair with fdcompile: a shell command run with LIST (the
# nodelist), POINTS (the point list, or empty) and DIR (a directory of its own, made empty before
# the first run) in its environment. Each run of fdcompile is followed by one of it, and the
# median of the pairs' wall ratios (fdcompile / peer) is printed with the medians of each.
# PEER_SETUP, run once with the same environment before the first run and not timed, prepares
# what the peer reads (for one that reads its list in its own directory, a copy of it there).
# REPLACE=1 compiles over the directory of the run before (as a sysop compiles over the nodelist
# in place) instead of into an empty one.
# Usage: [RUNS=N] [REPLACE=1] [PEER_SETUP='...' PEER_COMPILE='...'] fdcompile_bench.sh FDCOMPILE [NODES] [PER_NODE] [BASELINE]
set -euo pipefail

fdcompile="$1"
nodes="${2:-100000}"
perNode="${3:-3}"
baseline="${4:-}"
runs="${RUNS:-5}"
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

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pointArgs=()
[ "$perNode" -gt 0 ] && pointArgs=(--points "$work/POINTS.TXT")
# "WALL PEAK" (seconds, KiB) of the command after the time file's name: the wall time by bash's
# clock around /usr/bin/time (whose own is in hundredths), the peak by /usr/bin/time -v.
timed() {
  local file="$1" start end
  shift
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$file" "$@" >/dev/null
  end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')" \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$file")"
}
# One run of program into directory out.
measure() {
  [ "${REPLACE:-0}" = 1 ] || rm -rf "$2"
  timed "$work/time.txt" "$1" --setup-path 'C:\FD\' "${pointArgs[@]}" "$work/NODELIST.001" "$2"
}
export LIST="$work/NODELIST.001" POINTS="${pointArgs[1]:-}" DIR="$work/peer"
peer() { timed "$work/peer-time.txt" sh -c "$PEER_COMPILE"; }
if [ -n "${PEER_COMPILE:-}" ]; then
  mkdir -p "$DIR"
  sh -c "${PEER_SETUP:-}"
fi

walls=(); peaks=(); baseWalls=(); basePeaks=(); peerWalls=(); peerPeaks=(); ratios=()
for run in $(seq "$runs"); do
  read -r wall peak < <(measure "$fdcompile" "$work/out")
  echo "run $run: wall $wall s, peak RSS $peak KiB"
  walls+=("$wall"); peaks+=("$peak")
  if [ -n "$baseline" ]; then
    read -r wall peak < <(measure "$baseline" "$work/base")
    echo "run $run, baseline: wall $wall s, peak RSS $peak KiB"
    baseWalls+=("$wall"); basePeaks+=("$peak")
  fi
  if [ -n "${PEER_COMPILE:-}" ]; then
    read -r wall peak < <(peer)
    echo "run $run, peer: wall $wall s, peak RSS $peak KiB"
    peerWalls+=("$wall"); peerPeaks+=("$peak")
    ratios+=("$(awk -v a="${walls[-1]}" -v b="$wall" 'BEGIN { print (b > 0) ? a / b : 0 }')")
  fi
done
echo "fdcompile median: wall $(median "${walls[@]}") s, peak RSS $(median "${peaks[@]}") KiB"
if [ -n "${PEER_COMPILE:-}" ]; then
  echo "peer median: wall $(median "${peerWalls[@]}") s, peak RSS $(median "${peerPeaks[@]}") KiB"
  echo "median of the pairs' wall ratios, fdcompile / peer: $(median "${ratios[@]}")"
fi
if [ -n "$baseline" ]; then
  echo "baseline median: wall $(median "${baseWalls[@]}") s, peak RSS $(median "${basePeaks[@]}") KiB"
  same=yes
  for file in "$work/base"/*; do
    cmp -s "$file" "$work/out/$(basename "$file")" || { echo "differs: $(basename "$file")"; same=no; }
  done
  [ "$(ls "$work/base")" = "$(ls "$work/out")" ] || { echo "the file names differ"; same=no; }
  echo "directories byte for byte the same: $same"
fi
