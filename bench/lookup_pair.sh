#!/usr/bin/env bash
# `kestrel-query node ADDRESS` against another program's lookup of the same system, on a small
# list shaped like a weekly one (303 systems: header comments, a Zone, two Regions, ten nets of
# a Host, Hubs and nodes, some Pvt, Hold and Down) and on a list of 100,000 nodes, both written
# here by awk with CR LF line ends and a final Ctrl-Z. Each list is compiled by fdcompile, and
# the other program builds its own index from its own copy of the text list.
#
# The other program is given by whoever runs this, as two commands:
#   PEER_INDEX   builds its index; {dir} is a directory of its own holding the list as
#                NODELIST.137, {list} that file (may be empty: the peer reads the text)
#   PEER_LOOKUP  looks up one system; {addr} the address, {dir} and {list} as above
# e.g. PEER_INDEX='mkidx {dir}' PEER_LOOKUP='lookup {addr} {dir}' bench/lookup_pair.sh
# The commands are split into words as the shell splits them (quotes kept) and started directly, as
# kestrel-query is (no shell between); one that needs a pipe is written as sh -c '...'.
#
# For a system in the middle and the last of each list, the two lookups run in turn RUNS times
# (default 31) after one run each that is not counted, each whole process timed with bash's
# EPOCHREALTIME; printed are the median of each, the median of the pair ratios kestrel/peer and
# the median of a process that only starts (/bin/true), for scale. PIN=2,3 runs each process
# under taskset on those processors. With strace installed, each side's system calls.
# KESTREL_BENCH_BUILD names another build directory (Release, built here), or KESTREL_QUERY
# and FDCOMPILE name programs already built.
set -euo pipefail

: "${PEER_LOOKUP:?give the other lookup command, e.g. PEER_LOOKUP='lookup {addr} {dir}'}"
peerIndex="${PEER_INDEX:-}"
runs="${RUNS:-31}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -n "${KESTREL_QUERY:-}" ] && [ -n "${FDCOMPILE:-}" ]; then
  query="$KESTREL_QUERY"; compile="$FDCOMPILE"
else
  build="${KESTREL_BENCH_BUILD:-$root/build/bench}"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kestrel-query fdcompile >/dev/null
  query="$build/query/kestrel-query"; compile="$build/tools/fdcompile"
fi
pin=()
if [ -n "${PIN:-}" ] && command -v taskset >/dev/null; then pin=(taskset -c "$PIN"); fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset TASK KESTREL_CODEPAGE

# 303 systems in zone 2: regions 24 and 25 of five nets each; in every net a Host, Hubs at the
# nodes 2, 22 and 42, 29 nodes numbered 2 to 58, node 14 Pvt, 26 Hold, 46 Down in every other net.
small_list() {
  awk 'BEGIN {
  n = 0
  printf ";A FidoNet Nodelist for Friday, May 17, 2024 -- Day number 137 : 12345\r\n"
  printf ";S\r\n;S Copyright 2024 by the coordinators of this list.\r\n;S\r\n;\r\n"
  printf "Zone,2,Zone_2_Coordinator,Europe,Anna_Zoner,49-30-5550000,33600,CM,XA,V34,IBN\r\n"; n++
  nets[1] = "24:240,241,243,244,246"; nets[2] = "25:250,251,253,254,255"
  for (r = 1; r <= 2; r++) {
    split(nets[r], a, ":"); reg = a[1]; split(a[2], nl, ",")
    printf ";\r\n; Region %d\r\n;\r\n", reg
    printf "Region,%d,Region_%d_Coordination,Somewhere,Region_Coord_%d,49-%d-5551000,33600,CM,XA,V34,IBN\r\n", reg, reg, reg, reg; n++
    for (k = 1; k <= 5; k++) {
      net = nl[k]
      printf "Host,%d,Net_%d_Host,City_%d,Host_Sysop_%d,49-%d-5552000,33600,CM,XA,V34,V42B,IBN,INA:net%d.example.org\r\n", net, net, net, net, net, net; n++
      for (node = 1; node <= 29; node++) {
        kw = ""
        if (node % 10 == 1) kw = "Hub"
        else if (node == 7) kw = "Pvt"
        else if (node == 13) kw = "Hold"
        else if (node == 23 && k % 2 == 0) kw = "Down"
        phone = (kw == "Pvt") ? "-Unpublished-" : sprintf("49-%d-555%04d", net, node)
        flags = (node % 3 == 0) ? "9600,XA" : "33600,CM,XA,V34,IBN,ITN"
        printf "%s,%d,System_%d_%d,Town_%d,Sysop_%d_%d,%s,%s\r\n", kw, node * 2, net, node, net, net, node, phone, flags; n++
      }
    }
  }
  printf ";E End of list, %d systems\r\n\032", n
}'
}

# 100,000 systems: zones of 300 nets of a host and 99 nodes each.
large_list() {
  awk -v total=100000 'BEGIN {
  n = 0
  printf ";A Generated nodelist for Friday, May 17, 2024 -- Day number 137 : 00000\r\n"
  for (z = 1; n < total; z++) {
    printf "Zone,%d,Zone_%d_Gate,Town_%d,Zone_Coordinator_%d,1-555-%03d-0000,33600,CM,XA\r\n", z, z, z, z, z; n++
    for (net = 100; net < 400 && n < total; net++) {
      printf "Host,%d,Net_%d_%d,Town_%d,Host_Sysop_%d_%d,49-%d-%d-0,33600,CM,XA\r\n", net, z, net, net, z, net, z, net; n++
      for (node = 1; node < 100 && n < total; node++) {
        printf ",%d,System_%d,Town_%d,Sysop_%d,49-%d-%d-%d,9600,XA\r\n", node, n, net, n, z, net, node; n++
      }
    }
  }
  printf "\032"
}'
}

# The command string with {addr}, {dir} and {list} put in.
fill() {
  local s="$1"
  s="${s//\{addr\}/$2}"; s="${s//\{dir\}/$3}"; s="${s//\{list\}/$3/NODELIST.137}"
  printf '%s' "$s"
}

# Median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs commands A and B (strings) in turn: "median-A-ms median-B-ms median-ratio-A/B".
pair() {
  local a=() b=() i s m t ta=() tb=()
  eval "a=($1)"; eval "b=($2)"
  "${pin[@]}" "${a[@]}" >/dev/null 2>&1 || true; "${pin[@]}" "${b[@]}" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    s=$EPOCHREALTIME; "${pin[@]}" "${a[@]}" >/dev/null 2>&1 || true; m=$EPOCHREALTIME
    "${pin[@]}" "${b[@]}" >/dev/null 2>&1 || true; t=$EPOCHREALTIME
    ta+=("$s $m"); tb+=("$m $t")
  done
  printf '%s %s %s\n' \
    "$(printf '%s\n' "${ta[@]}" | awk '{ print ($2 - $1) * 1000 }' | median)" \
    "$(printf '%s\n' "${tb[@]}" | awk '{ print ($2 - $1) * 1000 }' | median)" \
    "$(paste -d' ' <(printf '%s\n' "${ta[@]}") <(printf '%s\n' "${tb[@]}") |
      awk '{ print ($2 - $1) / ($4 - $3) }' | median)"
}

# The total system calls of one run of the command string.
calls() {
  local c=()
  eval "c=($1)"
  strace -f -c -o "$work/calls" "${c[@]}" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' "$work/calls"
}

read -r startMs _ _ < <(pair /bin/true /bin/true)
echo "=== kestrel-query node against: $PEER_LOOKUP"
echo "medians of $runs paired runs (whole processes, ms); a process that only starts: $startMs ms"
for size in small large; do
  d="$work/$size"
  mkdir -p "$d/fd" "$d/peer"
  "${size}_list" >"$d/NODELIST.137"
  cp "$d/NODELIST.137" "$d/peer/"
  "$compile" "$d/NODELIST.137" "$d/fd" >/dev/null
  if [ -n "$peerIndex" ]; then
    eval "idx=($(fill "$peerIndex" "" "$d/peer"))"
    "${idx[@]}" >/dev/null
  fi
  export FD="$d/fd"
  if [ "$size" = small ]; then addrs="2:250/30 2:255/58"; else addrs="2:299/98 4:199/95"; fi
  systems="$(grep -c -v '^;' "$d/NODELIST.137" | awk '{ print $1 - 1 }')"
  echo "--- $size list, $systems systems"
  printf '%-10s %10s %10s %14s' address kestrel peer kestrel/peer
  command -v strace >/dev/null && printf ' %16s' 'system calls k/p'
  echo
  for a in $addrs; do
    k="$query node $a"; p="$(fill "$PEER_LOOKUP" "$a" "$d/peer")"
    # Both must answer: the peer's output is shown once for the reader to compare.
    "$query" node "$a" >/dev/null || { echo "kestrel-query found no $a" >&2; exit 1; }
    eval "pc=($p)"
    if ! out="$("${pc[@]}" 2>&1)"; then echo "the peer failed on $a: $out" >&2; exit 1; fi
    if ! grep -q "$("$query" --json node "$a" | sed 's/.*"system":"\([^"]*\)".*/\1/; s/ /./g')" <<<"$out"; then
      echo "warning: the peer's answer for $a does not name its system: $(head -c 200 <<<"$out")" >&2
    fi
    read -r km pm ratio < <(pair "$k" "$p")
    printf '%-10s %10s %10s %14s' "$a" "$km" "$pm" "$ratio"
    command -v strace >/dev/null && printf ' %16s' "$(calls "$k")/$(calls "$p")"
    echo
  done
done
