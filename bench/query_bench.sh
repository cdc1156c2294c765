#!/usr/bin/env bash
# kestrel-query at the prompt: wall time of one process for `node`, `points` of a node with 300
# points and `sysop`, on a generated nodelist of 100,000 nodes (compiled by fdcompile from a
# text nodelist written by awk), beside the same work done by one `node` process per address
# (the approach of a lookup command that answers one address per process). Then a script's
# LOOKUPS (default 10,000) `node` lookups of different nodes: one kestrel-query --batch reading
# them from a file, against one kestrel-query process per lookup started by a shell loop, and
# the ratio of the two. With strace installed, the system calls of one `node` process and the
# positioned reads that `points` of the 300 points makes in each file.
#
# Every figure is the median of RUNS runs (default 21) of the whole process, timed with bash's
# EPOCHREALTIME around it, after one run that is not counted. KESTREL_BENCH_BUILD names another
# build directory; NODES another nodelist size.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BENCH_BUILD:-$root/build/bench}"  # where to build (Release)
nodes="${NODES:-100000}"
runs="${RUNS:-21}"
lookups="${LOOKUPS:-10000}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrel-query fdcompile >/dev/null
query="$build/query/kestrel-query"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Zones of 300 nets of a host and 99 nodes each; every 997th node's sysop is Hilde Brandt.
awk -v total="$nodes" 'BEGIN {
  n = 0
  for (z = 1; n < total; z++) {
    printf "Zone,%d,Zone_%d_Gate,Town_%d,Zone_Coordinator_%d,1-555-%03d-0000,33600,CM,XA\r\n", z, z, z, z, z; n++
    for (net = 100; net < 400 && n < total; net++) {
      printf "Host,%d,Net_%d_%d,Town_%d,Host_Sysop_%d_%d,49-%d-%d-0,33600,CM,XA\r\n", net, z, net, net, z, net, z, net; n++
      for (node = 1; node < 100 && n < total; node++) {
        s = (n % 997 == 0) ? "Hilde_Brandt" : sprintf("Sysop_%d", n)
        printf ",%d,System_%d,Town_%d,%s,49-%d-%d-%d,9600,XA\r\n", node, n, net, s, z, net, node; n++
      }
    }
  }
}' >"$work/NODELIST.TXT"
# 300 points under 2:250/1.
awk 'BEGIN { printf "Boss,2:250/1\r\n"
  for (p = 1; p <= 300; p++) printf ",%d,Point_%d,Town,Point_Sysop_%d,-Unpublished-,9600,XA\r\n", p, p, p }' \
  >"$work/POINTS.TXT"
"$build/tools/fdcompile" --points "$work/POINTS.TXT" "$work/NODELIST.TXT" "$work/fd" >/dev/null
mkdir -p "$work/sys"
export FD="$work/fd"
unset TASK KESTREL_CODEPAGE

# Median wall milliseconds of runs runs of the command (one more run first, not counted).
median_ms() {
  "$@" >/dev/null
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] }'
}

# The points of 2:250/1 looked up one process per address.
one_process_per_point() {
  for ((p = 1; p <= 300; p++)); do "$query" node "2:250/1.$p"; done
}

echo "=== $("$query" points 2:250/1 | wc -l) points under 2:250/1, $nodes nodes; medians of $runs runs ==="
printf 'node 2:250/1                       %8s ms\n' "$(median_ms "$query" node 2:250/1)"
printf 'points 2:250/1                     %8s ms\n' "$(median_ms "$query" points 2:250/1)"
printf "sysop 'Hilde Brandt' (%s systems)  %8s ms\n" "$("$query" sysop Hilde Brandt | wc -l)" \
  "$(median_ms "$query" sysop Hilde Brandt)"
printf 'node once per point (300 processes) %7s ms\n' "$(runs=5 median_ms one_process_per_point)"

# LOOKUPS addresses of zone 1 that the list holds, in no particular order, one `node` line each.
awk -v total="$lookups" 'BEGIN { for (i = 0; i < total; i++) {
  k = (i * 7919) % total; printf "node 1:%d/%d\n", 100 + int(k / 99), 1 + k % 99 } }' \
  >"$work/lookups.txt"
# The same lookups, one process each.
one_process_per_lookup() {
  local line
  while read -r line; do "$query" $line; done <"$work/lookups.txt"
}
batch_ms="$(median_ms sh -c "exec \"\$0\" --batch <\"\$1\"" "$query" "$work/lookups.txt")"
processes_ms="$(runs=3 median_ms one_process_per_lookup)"
printf '%s node lookups, one --batch process  %8s ms\n' "$lookups" "$batch_ms"
printf '%s node lookups, one process each      %8s ms (median of 3)\n' "$lookups" "$processes_ms"
awk -v a="$processes_ms" -v b="$batch_ms" 'BEGIN { printf "processes / batch                      %8.1f\n", a / b }'

if command -v strace >/dev/null; then
  strace -f -c -o "$work/calls" "$query" node 2:250/1 >/dev/null
  printf 'node 2:250/1: %s system calls\n' "$(awk '$NF == "total" { print $4 }' "$work/calls")"
  # Each file of the nodelist that points opens, and the positioned reads made in it.
  strace -f -e trace=openat,pread64,close -o "$work/reads" "$query" points 2:250/1 >/dev/null
  awk -v dir="$FD/" '
    /openat\(/ && index($0, dir) { split($0, q, "\""); name[$NF] = substr(q[2], length(dir) + 1) }
    /pread64\(/ { split($0, a, "[(,]"); fd = a[2]; if (fd in name) reads[name[fd]]++ }
    /close\(/ { split($0, a, "[()]"); delete name[a[2]] }
    END { printf "points 2:250/1: positioned reads"; for (f in reads) printf "  %s %d", f, reads[f]; print "" }
  ' "$work/reads"
fi
