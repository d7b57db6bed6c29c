#!/usr/bin/env bash
# Fails when game code includes an engine header: game code reaches the engine only through
# src/platform. Usage: tests/engine_boundary.sh SOURCE_DIR FOLDER...
set -uo pipefail
root=$1
shift
dirs=()
for folder in "$@"; do [ -d "$root/src/$folder" ] && dirs+=("$root/src/$folder"); done
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./)*engine/' "${dirs[@]}" || true)
if [ -n "$hits" ]; then
  echo "game code includes engine headers (use the src/platform interfaces):"
  echo "$hits"
  exit 1
fi
echo "no engine header included from ${#dirs[@]} game folders"
