#!/usr/bin/env bash
# Fails when docs/components.md is not what scripts/gen_components makes of the headers now.
# Usage: tests/component_index.sh SOURCE_DIR
set -euo pipefail
root=$1
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$root/scripts/gen_components" "$fresh"
if ! diff -u "$root/docs/components.md" "$fresh"; then
  echo "docs/components.md is out of date: run scripts/gen_components"
  exit 1
fi
echo "docs/components.md lists every component as the headers describe it"
