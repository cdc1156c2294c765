#!/usr/bin/env bash
# Builds kestrel and the export benchmark (Release) and runs the benchmark at two nodelist sizes,
# so that the peak memory of the export can be compared across sizes. KESTREL_BENCH_BUILD names
# another build directory.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BENCH_BUILD:-$root/build/bench}"  # where to build (Release)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrel export_bench

for nodes in 10000 100000; do
  echo "=== $nodes nodes, 3 points each, 10000 System lines ==="
  "$build/bench/export_bench" --kestrel "$build/app/kestrel" --nodes "$nodes" \
    --points-per-node 3 --systems 10000
done
