#!/usr/bin/env bash
# Runs one scenario script against the game in a window under Xvfb (Mesa's software GL), in a
# fresh data directory, from OUTDIR so that `screenshot NAME.png` lands there. The script's
# line "# args: FLAGS" gives the game's start-up flags, as for run_scenario.sh.
# Exits 77 (skipped) when xvfb-run is missing.
#   tests/run_window_scenario.sh GAME SCRIPT OUTDIR
set -uo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: $0 GAME SCRIPT OUTDIR" >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is missing (Debian: apt-get install xvfb)"
  exit 77
fi
game=$(realpath "$1")
script=$(realpath "$2")
out=$3
mkdir -p "$out" || exit 2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
read -r -a args <<<"$(sed -n 's/^# args: //p' "$script" | head -n 1)"
cd "$out" || exit 2
# The GL driver's leaks sit in modules unloaded before the leak check runs; memory errors are
# still caught. Sound goes to SDL's dummy device: a test machine may have none.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1280x720x24" \
  "$game" --window --data-dir "$data" "${args[@]}" --script "$script" 2>&1
