#!/usr/bin/env bash
# Frame time and peak memory of the windowed game: the gameplay scene at 1280 x 720 under Xvfb
# on software GL, driving through the city with its traffic and pedestrians, the right mirror's
# view and the minimap on. Frames are drawn as fast as they come (--unpaced) on a phone of
# 6144 MB (the frame rate and the city's detail depend on the device's memory). Only the frames
# after the engine starts count: the game prints its frame times for each 300 frames, and the
# intervals that begin once the truck is in gear are the ones taken. The figures are the medians
# of RUNS runs, each the median of its driving intervals, with the draw calls of a frame. The
# software renderer's thread count is part of the setting: LP_NUM_THREADS (default 4, a phone's
# big cores) is passed on explicitly. A Release build is what to measure:
#   cmake --preset default && cmake --build --preset default --target truckgame
#   [LP_NUM_THREADS=N] [WEATHER=W] bench/windowed_frame.sh [GAME (build/default/truckgame)] [RUNS (5)]
# WEATHER picks the level's weather (0 day, the default; 1 night, 2 rain, 3 snow); GRAPHICS a
# graphics level (Low, Medium or High; unset: the player has chosen none). OCCLUSION=off draws
# what the buildings hide too, to compare.
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/default/truckgame}")
runs=${2:-5}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian: apt-get install xvfb)"; exit 1; }
setting=(--memory-mb 6144 --pref "SelectedWeather=${WEATHER:-0}")
[ -z "${GRAPHICS:-}" ] || setting+=(--pref "Graphics=text:$GRAPHICS")
[ "${OCCLUSION:-on}" != off ] || setting+=(--no-occlusion)
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wait for the engine-start button (shown once the instruction is over), start the engine, turn
# the mirror view on, put it in D and hold the throttle.
cat >"$work/start.script" <<'SCRIPT'
frames 2
wait-until active enginebtnStart 40
press enginebtnStart
press SideMirrorButton
wait 1
press ForwardGearButton
SCRIPT
{ cat "$work/start.script"; printf 'key throttle down\nwait 20\n'; } >"$work/drive.script"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The frame the truck is in gear: a window's run plays the same frames as a headless one.
started=$("$game" --headless "${setting[@]}" --data-dir "$work/start" --scene 2 \
  --script "$work/start.script" 2>/dev/null | sed -nE 's/.*every expectation held \(.*, ([0-9]+) frames\).*/\1/p')
[ -n "$started" ] || { echo "the start script did not reach the engine start"; exit 1; }

frame_ms=() p90_ms=() max_ms=() memory_mb=() draw_calls=() cpu_ms=() triangles=() shadow_triangles=()
hidden=()
for ((i = 1; i <= runs; ++i)); do
  out=$(SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$game" --window --unpaced \
    --stats "${setting[@]}" --data-dir "$work/data$i" --scene 2 --script "$work/drive.script" 2>&1)
  # "[frame F] ..." closes an interval of 300 frames that began at F - 300.
  intervals=$(grep -E '^\[frame [0-9]+\] frame time' <<<"$out" |
    awk -v s="$started" '{ f = $2; sub(/\]/, "", f); if (f - 300 >= s) print }')
  [ -n "$intervals" ] || { echo "run $i: no interval of frames after the engine start"; exit 1; }
  frame_ms+=("$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$intervals" | median)")
  p90_ms+=("$(sed -E 's/.*90th percentile ([0-9.]+) ms.*/\1/' <<<"$intervals" | median)")
  max_ms+=("$(sed -E 's/.*max ([0-9.]+) ms.*/\1/' <<<"$intervals" | sort -n | tail -n 1)")
  memory_mb+=("$(sed -nE 's/.*peak memory ([0-9]+) MB.*/\1/p' <<<"$out")")
  draw_calls+=("$(sed -nE 's/.*draw calls ([0-9]+) per frame.*/\1/p' <<<"$intervals" | median)")
  triangles+=("$(sed -nE 's/.*; triangles ([0-9]+) and.*/\1/p' <<<"$intervals" | median)")
  shadow_triangles+=("$(sed -nE 's/.*shadow triangles ([0-9]+) per frame.*/\1/p' <<<"$intervals" | median)")
  hidden+=("$(sed -nE 's/.*hidden by buildings ([0-9]+) per frame.*/\1/p' <<<"$intervals" | median)")
  cpu_ms+=("$(sed -nE 's/.*CPU ([0-9.]+) ms per frame.*/\1/p' <<<"$intervals" | median)")
  echo "run $i: $(wc -l <<<"$intervals") intervals from frame $started: median ${frame_ms[-1]} ms," \
    "90th percentile ${p90_ms[-1]} ms, max ${max_ms[-1]} ms, peak memory ${memory_mb[-1]} MB," \
    "${draw_calls[-1]} draw calls and CPU ${cpu_ms[-1]} ms per frame"
done
echo "weather: ${WEATHER:-0}, graphics: ${GRAPHICS:-not chosen}, cores: $(nproc), software renderer threads: $LP_NUM_THREADS, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "frame time (median of $runs runs): median $(printf '%s\n' "${frame_ms[@]}" | median) ms," \
  "90th percentile $(printf '%s\n' "${p90_ms[@]}" | median) ms," \
  "max $(printf '%s\n' "${max_ms[@]}" | median) ms"
echo "peak memory (median of $runs runs): $(printf '%s\n' "${memory_mb[@]}" | median) MB"
echo "draw calls per frame (median of $runs runs): $(printf '%s\n' "${draw_calls[@]}" | median)"
[ -z "${triangles[0]:-}" ] ||
  echo "triangles per frame (median of $runs runs): $(printf '%s\n' "${triangles[@]}" | median)" \
    "in the views, $(printf '%s\n' "${shadow_triangles[@]}" | median) in the shadow pass"
[ -z "${hidden[0]:-}" ] ||
  echo "meshes hidden by buildings per frame (median of $runs runs): $(printf '%s\n' "${hidden[@]}" | median)"
echo "CPU time per frame, all threads (median of $runs runs): $(printf '%s\n' "${cpu_ms[@]}" | median) ms"
