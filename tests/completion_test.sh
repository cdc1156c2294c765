#!/usr/bin/env bash
# The bash completion of kestrel-query and fdcompile: what each offers at a few points of a line.
# Usage: completion_test.sh SOURCE_DIR
set -euo pipefail
source "$1/completions/kestrel-query"
source "$1/completions/fdcompile"
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
mkdir FD && touch NODELIST.TXT

failed=0
# expect FUNCTION 'WORDS OF THE LINE' 'EXPECTED OFFERS'
expect() {
  local function=$1 offered
  read -ra COMP_WORDS <<<"$2"
  [[ $2 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  "$function"
  offered="$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)"
  if [ "$offered" != "$3" ]; then
    echo "'$2': offered '$offered', expected '$3'" >&2
    failed=1
  fi
}

expect _kestrel_query 'kestrel-query ' 'dial nets node nodes points sysop zones'
expect _kestrel_query 'kestrel-query --json po' 'points'
expect _kestrel_query 'kestrel-query --setup SETUP.FD n' 'nets node nodes'
expect _kestrel_query 'kestrel-query points ' ''
expect _kestrel_query 'kestrel-query --no' '--no-lock --nodelist'
expect _kestrel_query 'kestrel-query --nodelist ' 'FD'
expect _fdcompile 'fdcompile --ex' '--extension'
expect _fdcompile 'fdcompile ' 'FD NODELIST.TXT'
expect _fdcompile 'fdcompile --points NODELIST.TXT N' 'NODELIST.TXT'
expect _fdcompile 'fdcompile NODELIST.TXT ' 'FD'
expect _fdcompile 'fdcompile --extension ' ''
exit "$failed"
