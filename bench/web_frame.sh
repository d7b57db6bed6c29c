#!/usr/bin/env bash
# The browser build's frame time and page weight: the main menu and level 0 (driving) in
# headless chromium with WebGL 2 through SwiftShader, at 1280 x 720; the goal is 30 fps or more
# (33.3 ms). The page weight is what a player downloads: the WebAssembly, the data and the
# script, as served and gzip-compressed.
#   scripts/web --build-only && bench/web_frame.sh [RUNS (3)]
# RUNS page sessions each measure three 5 s windows per scene; the figure is the median. Where
# chromium draws in software the page shrinks its drawing buffer; PAGE_QUERY=drawing-buffer=full
# keeps every pixel, to compare. TRUCKGAME_WEB_DIR measures another build's page (a copy of
# build/web); TRUCKGAME_CHROMIUM_FLAGS adds browser flags.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
command -v chromium >/dev/null || { echo "chromium is missing (scripts/web installs it)"; exit 1; }
web_dir=${TRUCKGAME_WEB_DIR:-build/web}
[ -f "$web_dir/index.wasm" ] || { echo "no browser build in $web_dir: run scripts/web --build-only first"; exit 1; }
export TRUCKGAME_WEB_DIR
TRUCKGAME_WEB_DIR=$(realpath "$web_dir")
(cd web && npm ci --no-audit --no-fund --silent)

total=0 total_gz=0
for f in index.wasm index.data index.js index.html page.js page.css; do
  bytes=$(stat -c %s "$web_dir/$f")
  gz=$(gzip -9 -c "$web_dir/$f" | wc -c)
  total=$((total + bytes)) total_gz=$((total_gz + gz))
  printf 'web page %-10s %7d KB (gzip %7d KB)\n' "$f" $((bytes / 1024)) $((gz / 1024))
done
printf 'web page total      %7d KB (gzip %7d KB)\n' $((total / 1024)) $((total_gz / 1024))

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((i = 1; i <= runs; ++i)); do node web/bench_frames.mjs | tee -a "$log"; done
median_of() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for scene in "main menu" "level 0 driving"; do
  frame=$(grep "web frame $scene:" "$log" | sed -E 's/.*median ([0-9.]+) ms.*/\1/' | median_of)
  work=$(grep "web frame $scene:" "$log" | sed -E 's/.*game work ([0-9.]+) ms.*/\1/' | median_of)
  gpu=$(grep "web frame $scene:" "$log" | sed -E 's/.*gpu process ([0-9.]+) ms.*/\1/' | median_of)
  workers=$(grep "web frame $scene:" "$log" | sed -E 's/.*rasteriser workers ([0-9.]+) ms.*/\1/' | median_of)
  awk -v s="$scene" -v m="$frame" -v w="$work" -v g="$gpu" -v r="$workers" -v n="$runs" 'BEGIN {
    printf "web frame %s over %d runs: median %.1f ms (%.0f fps; goal 33.3 ms: %.2fx); game work %.1f ms; gpu process %.1f ms of processor (its rasteriser workers %.1f ms)\n",
      s, n, m, 1000 / m, m / 33.3, w, g, r }'
done
