#!/usr/bin/env bash
# How much faster than real time the headless game plays a level by itself: the executable as a
# player's shell would start it (`--headless --autoplay`), start-up and scene build included.
# Game time is the time stamp of the last line it prints; wall time is the whole process. The
# figures are the medians of RUNS runs, on a phone of 6144 MB (the frame rate depends on the
# device's memory). Each run starts from a fresh data folder holding only the navigation meshes
# an earlier start kept (a player's every start but the first); the first start, which builds
# them, is timed once beforehand and shown apart. The default preset's build is what to measure:
#   cmake --preset default && cmake --build --preset default --target truckgame
#   bench/autoplay_speed.sh [GAME (build/default/truckgame)] [RUNS (5)] [LEVEL (the stored one: 0)]
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/default/truckgame}")
runs=${2:-5}
level=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

args=(--headless --autoplay --memory-mb 6144)
[ -n "$level" ] && args+=(--pref "SelectedLevel=$level")
# One timed run in data folder $1; sets game_s, wall_s and ratio.
timed_run() {
  local begun ended out
  begun=$(date +%s.%N)
  out=$("$game" "${args[@]}" --data-dir "$1")
  ended=$(date +%s.%N)
  game_s=$(tail -n 1 <<<"$out" | sed -nE 's/^\[ *([0-9.]+)s\].*/\1/p')
  [ -n "$game_s" ] || { echo "no time stamp in the last line: $(tail -n 1 <<<"$out")"; exit 1; }
  wall_s=$(awk -v a="$begun" -v b="$ended" 'BEGIN { printf "%.3f", b - a }')
  ratio=$(awk -v g="$game_s" -v w="$wall_s" 'BEGIN { printf "%.1f", g / w }')
}

timed_run "$work/first"
echo "first start (navigation meshes built): ${game_s} s of game time in ${wall_s} s: ${ratio}x"
ratios=() walls=()
for ((i = 1; i <= runs; ++i)); do
  mkdir -p "$work/data$i"
  [ -d "$work/first/navmesh" ] && cp -r "$work/first/navmesh" "$work/data$i/"
  timed_run "$work/data$i"
  ratios+=("$ratio")
  walls+=("$wall_s")
  echo "run $i: ${game_s} s of game time in ${wall_s} s: ${ratio}x"
done
echo "cores: $(nproc)"
echo "game time per wall time (median of $runs runs): $(printf '%s\n' "${ratios[@]}" | median)x," \
  "wall time $(printf '%s\n' "${walls[@]}" | median) s"
