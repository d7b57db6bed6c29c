#!/usr/bin/env bash
# Runs one scenario script against the game, headless, in a fresh data directory.
# A script may name what it expects to fail with a first line "# expect-failure: TEXT", and
# the game's start-up flags with a line "# args: FLAGS" (for example --scene 1 --pref K=1).
set -uo pipefail
game=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
expected=$(sed -n '1s/^# expect-failure: //p' "$script")
read -r -a args <<<"$(sed -n 's/^# args: //p' "$script" | head -n 1)"
output=$("$game" --headless --data-dir "$data" "${args[@]}" --script "$script" 2>&1)
status=$?
if [[ -n "$expected" ]]; then
  echo "$output"
  if [[ $status -eq 1 ]] && grep -qF -- "$expected" <<<"$output"; then exit 0; fi
  echo "expected the script to fail with: $expected (exit $status)"
  exit 1
fi
echo "$output"
exit $status
