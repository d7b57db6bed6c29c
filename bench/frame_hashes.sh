#!/usr/bin/env bash
# Records the per-frame world hashes (`--trace-hash`) of headless autoplay runs, seeds 1-9 on
# every level, so a reshaping of the code can be shown to play exactly the same frames:
#   bench/frame_hashes.sh record DIR [GAME (build/default/truckgame)]
#   bench/frame_hashes.sh compare BASE_DIR NEW_DIR
# compare prints the first differing frame of each run that differs and exits 1 if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?record or compare}

if [ "$mode" = compare ]; then
  base=${2:?base directory} new=${3:?new directory} differ=0
  for f in "$base"/*.hashes; do
    name=$(basename "$f")
    if [ ! -f "$new/$name" ]; then echo "$name: missing"; differ=1; continue; fi
    if ! cmp -s "$f" "$new/$name"; then
      # diff exits 1 when the files differ, which must not end the script here.
      first=$(diff "$f" "$new/$name" | sed -n '2p' || true)
      echo "$name: differs from frame ${first#< }"
      differ=1
    fi
    if ! cmp -s "${f%.hashes}.out" "$new/${name%.hashes}.out"; then echo "${name%.hashes}.out: differs"; differ=1; fi
  done
  [ $differ = 0 ] && echo "all $(ls "$base"/*.hashes | wc -l) runs give the same hash every frame"
  exit $differ
fi

dir=${2:?output directory}
game=$(realpath "${3:-build/default/truckgame}")
levels=$(python3 -c 'import json; print(len(json.load(open("data/levels/levels.json"))["levels"]))')
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((level = 0; level < levels; ++level)); do
  for seed in 1 2 3 4 5 6 7 8 9; do
    run="level${level}-seed${seed}"
    "$game" --headless --autoplay --seed "$seed" --pref "SelectedLevel=$level" \
      --data-dir "$work/$run" --trace-hash "$dir/$run.hashes" >"$dir/$run.out" 2>&1 || true
  done
done
echo "recorded $(ls "$dir"/*.hashes | wc -l) runs in $dir"
