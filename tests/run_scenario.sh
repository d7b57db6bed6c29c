#!/usr/bin/env bash
# Runs one scenario script against the game, headless, in a fresh data directory.
# A script may name what it expects to fail with a first line "# expect-failure: TEXT".
set -uo pipefail
game=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
expected=$(sed -n '1s/^# expect-failure: //p' "$script")
output=$("$game" --headless --data-dir "$data" --script "$script" 2>&1)
status=$?
if [[ -n "$expected" ]]; then
  echo "$output"
  if [[ $status -eq 1 ]] && grep -qF -- "$expected" <<<"$output"; then exit 0; fi
  echo "expected the script to fail with: $expected (exit $status)"
  exit 1
fi
echo "$output"
exit $status
