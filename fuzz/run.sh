#!/usr/bin/env bash
# Builds and runs the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer).
#
#   fuzz/run.sh ci                  each target for a fixed number of executions on its seeds
#   fuzz/run.sh long SECONDS [JOBS] each target for SECONDS with JOBS processes (default 1),
#                                   keeping what it finds in build/fuzz/corpus/TARGET
#   fuzz/run.sh coverage [DIR...]   line and branch coverage of nodelist/, app/, query/ and
#                                   platform/ by the seeds and the corpora in build/fuzz/corpus
#                                   (or the DIRs given), with llvm-cov: all targets together,
#                                   then each target alone (of the same lines: a file that a
#                                   target does not link counts as not reached)
#
# Any crash, sanitizer report, leak, timeout or finding of a target (a walk that takes more
# steps than its input has entries, among others: fuzz/fuzz_support.h) ends the script with a
# failure; the input that caused it is kept as build/fuzz/artifacts/TARGET-crash-* and can be
# run again with: build/fuzz/fuzz/TARGET_fuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
targets=(directory pages config modern cache file query)
mode=${1:-ci}
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

configure() {  # build directory, then extra cmake arguments
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DKESTREL_FUZZ=ON -DKESTREL_BENCH=OFF \
    -DKESTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "${targets[@]/%/_fuzzer}" fuzz_seeds
}

build=${KESTREL_FUZZ_BUILD:-build/fuzz}

# Sums an llvm-cov report's lines and branches by folder: FOLDER lines covered/all (%) branches
# covered/all (%).
folder_totals() {
  awk '$1 ~ /\.(cpp|h)$/ {
      split($1, path, "/"); folder = path[1]
      lines[folder] += $8; missedLines[folder] += $9
      branches[folder] += $11; missedBranches[folder] += $12
    }
    END {
      for (folder in lines) {
        l = lines[folder]; b = branches[folder]
        printf "%-9s lines %5d/%-5d (%5.1f%%)  branches %5d/%-5d (%5.1f%%)\n", folder,
          l - missedLines[folder], l, l ? 100 * (l - missedLines[folder]) / l : 0,
          b - missedBranches[folder], b, b ? 100 * (b - missedBranches[folder]) / b : 0
      }
    }' | sort
}
artifacts=$root/$build/artifacts
fuzz_options=(-timeout=25 -rss_limit_mb=2048 -print_final_stats=1)

case "$mode" in
  ci)
    configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=ON
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$artifacts"
    declare -A runs=([directory]=12000 [pages]=40000 [config]=40000 [modern]=8000 [cache]=20000
      [file]=60000 [query]=8000)
    run() {  # target
      mkdir -p "$work/$1"
      "$build/fuzz/$1_fuzzer" -runs="${runs[$1]}" -seed=1 "${fuzz_options[@]}" \
        -artifact_prefix="$artifacts/$1-" "$work/$1" "$build/fuzz/seeds/$1" \
        >"$work/$1.log" 2>&1 || {
        tail -n 60 "$work/$1.log"
        echo "fuzz target $1 failed" >&2
        return 1
      }
      grep -h 'stat::number_of_executed_units\|^Done' "$work/$1.log" | sed "s/^/$1: /"
    }
    # Two at a time, for a machine of two cores.
    run directory &
    other=$!
    run pages
    run config
    run file
    wait "$other"
    run modern &
    other=$!
    run cache
    run query
    wait "$other"
    ;;
  long)
    seconds=${2:?seconds}
    workers=${3:-1}
    configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=ON
    mkdir -p "$artifacts"
    for target in "${targets[@]}"; do
      corpus=$root/$build/corpus/$target
      mkdir -p "$corpus" "$root/$build/logs/$target"
      (cd "$root/$build/logs/$target" &&
        "$root/$build/fuzz/${target}_fuzzer" -jobs="$workers" -workers="$workers" \
          -max_total_time="$seconds" "${fuzz_options[@]}" -artifact_prefix="$artifacts/$target-" \
          "$corpus" "$root/$build/fuzz/seeds/$target") &
    done
    wait
    grep -h 'stat::number_of_executed_units' "$root/$build"/logs/*/fuzz-*.log || true
    ;;
  coverage)
    shift
    coverage=build/fuzz-coverage
    configure "$coverage" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping"
    profiles=$(mktemp -d)
    trap 'rm -rf "$profiles"' EXIT
    for target in "${targets[@]}"; do
      inputs=("$coverage/fuzz/seeds/$target")
      if (($#)); then
        for dir in "$@"; do [[ -d $dir/$target ]] && inputs+=("$dir/$target"); done
      elif [[ -d $build/corpus/$target ]]; then
        inputs+=("$build/corpus/$target")
      fi
      LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" \
        "$coverage/fuzz/${target}_fuzzer" -runs=0 "${inputs[@]}" >/dev/null 2>&1
    done
    sources=$(ls nodelist/*.cpp app/*.cpp query/*.cpp platform/*.cpp |
      grep -v '_test\.cpp$\|_windows\.cpp$\|/main\.cpp$')
    objects=("$coverage/fuzz/${targets[0]}_fuzzer")
    for target in "${targets[@]:1}"; do objects+=(-object "$coverage/fuzz/${target}_fuzzer"); done
    llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
    echo "== all targets"
    # shellcheck disable=SC2086
    llvm-cov report "${objects[@]}" -instr-profile="$profiles/all.profdata" $sources \
      >"$coverage/report.txt"
    folder_totals <"$coverage/report.txt"
    for target in "${targets[@]}"; do
      llvm-profdata merge -sparse "$profiles/$target"-*.profraw -o "$profiles/$target.profdata"
      echo "== $target"
      # shellcheck disable=SC2086
      llvm-cov report "${objects[@]}" -instr-profile="$profiles/$target.profdata" $sources \
        2>/dev/null | folder_totals
    done
    # shellcheck disable=SC2086
    llvm-cov show "${objects[@]}" -instr-profile="$profiles/all.profdata" \
      -format=text -show-line-counts-or-regions $sources >"$coverage/lines.txt"
    echo "by file: $coverage/report.txt; line counts: $coverage/lines.txt"
    ;;
  *)
    echo "usage: fuzz/run.sh ci | long SECONDS [JOBS] | coverage [DIR...]" >&2
    exit 2
    ;;
esac
