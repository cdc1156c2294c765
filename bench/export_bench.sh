#!/usr/bin/env bash
# Builds kestrel, fdcompile and the benchmarks (Release) and runs
#  - the export benchmark at two nodelist sizes, so that time, system calls and peak memory can
#    be compared across sizes: 100,000 nodes with 300,000 points and 10,000 System lines, and
#    333,334 nodes with 1,000,000 points and 100,000 System lines;
#  - the export against its physical limit (export_limit) at 100,000 nodes and 300,000 points
#    with 10,000, 100 and 10 System lines, with warm files, and with 100 and 10 lines from files
#    dropped from the system's page cache before each run;
#  - fdcompile on a generated text nodelist of 100,000 nodes and a point list of 300,000 points
#    (/usr/bin/time -v, the median of five runs);
#  - the search benchmark.
# KESTREL_BENCH_BUILD names another build directory; KESTREL_BENCH_RUNS the paired runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BENCH_BUILD:-$root/build/bench}"  # where to build (Release)
runs="${KESTREL_BENCH_RUNS:-9}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrel fdcompile export_bench export_limit \
  search_bench

for size in "100000 10000" "333334 100000"; do
  read -r nodes systems <<<"$size"
  echo "=== export: $nodes nodes, 3 points each, $systems System lines ==="
  "$build/bench/export_bench" --kestrel "$build/app/kestrel" --nodes "$nodes" \
    --points-per-node 3 --systems "$systems" --runs "$runs"
done

for systems in 10000 100 10; do
  echo "=== export against its limit: 100000 nodes, 3 points each, $systems System lines ==="
  "$build/bench/export_bench" --kestrel "$build/app/kestrel" --limit "$build/bench/export_limit" \
    --nodes 100000 --points-per-node 3 --systems "$systems" --runs "$runs"
done
for systems in 100 10; do
  echo "=== export against its limit, cold files: 100000 nodes, $systems System lines ==="
  "$build/bench/export_bench" --kestrel "$build/app/kestrel" --limit "$build/bench/export_limit" \
    --nodes 100000 --points-per-node 3 --systems "$systems" --runs "$runs" --cold
done

echo "=== fdcompile: 100,000 nodes and 300,000 points ==="
"$root/bench/fdcompile_bench.sh" "$build/tools/fdcompile" 100000 3

echo "=== searches ==="
"$build/bench/search_bench"
