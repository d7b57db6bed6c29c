#!/usr/bin/env bash
# Frame time and peak memory of the windowed game: the gameplay scene at 1280 x 720 under Xvfb
# on software GL, driving through the city with its traffic and pedestrians. Frames are drawn
# as fast as they come (--unpaced); the figures are the medians of RUNS runs, each the median
# of the frames of its last 15 s of driving. A Release build is what to measure:
#   cmake --preset default && cmake --build --preset default --target truckgame
#   bench/windowed_frame.sh [GAME (build/default/truckgame)] [RUNS (5)]
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/default/truckgame}")
runs=${2:-5}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian: apt-get install xvfb)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wait for the engine-start button (shown once the instruction is over), start the engine, put
# it in D and hold the throttle.
cat >"$work/drive.script" <<'SCRIPT'
frames 2
wait-until active enginebtnStart 40
press enginebtnStart
wait 1
press ForwardGearButton
key throttle down
wait 18
SCRIPT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frame_ms=() p90_ms=() memory_mb=()
for ((i = 1; i <= runs; ++i)); do
  out=$(SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$game" --window --unpaced \
    --stats --data-dir "$work/data$i" --scene 2 --script "$work/drive.script" 2>&1)
  # The game prints one line per 300 frames (5 s); the last three are all driving.
  intervals=$(grep -E '^\[frame [0-9]+\] frame time' <<<"$out" | tail -n 3)
  frame_ms+=("$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$intervals" | median)")
  p90_ms+=("$(sed -E 's/.*90th percentile ([0-9.]+) ms.*/\1/' <<<"$intervals" | median)")
  memory_mb+=("$(sed -nE 's/.*peak memory ([0-9]+) MB.*/\1/p' <<<"$out")")
  echo "run $i: median ${frame_ms[-1]} ms, 90th percentile ${p90_ms[-1]} ms, peak memory ${memory_mb[-1]} MB"
done
echo "cores: $(nproc)"
echo "frame time (median of $runs runs): median $(printf '%s\n' "${frame_ms[@]}" | median) ms," \
  "90th percentile $(printf '%s\n' "${p90_ms[@]}" | median) ms"
echo "peak memory (median of $runs runs): $(printf '%s\n' "${memory_mb[@]}" | median) MB"
