#!/usr/bin/env bash
# Fails when a game folder includes a folder above it: the game's packages form layers, each
# building only on those below it, so no two of them depend on each other.
# Usage: tests/package_layers.sh SOURCE_DIR LOWEST_FOLDER ... HIGHEST_FOLDER
set -uo pipefail
root=$1
shift
layers=("$@")
failed=0
for ((low = 0; low < ${#layers[@]}; ++low)); do
  folder=${layers[low]}
  [ -d "$root/src/$folder" ] || continue
  for ((high = low + 1; high < ${#layers[@]}; ++high)); do
    above=${layers[high]}
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$above/" "$root/src/$folder" || true)
    if [ -n "$hits" ]; then
      echo "src/$folder includes src/$above, which builds on it (hand it a hook instead):"
      echo "$hits"
      failed=1
    fi
  done
done
[ $failed = 0 ] && echo "game folders include only their own layer and those below: ${layers[*]}"
exit $failed
