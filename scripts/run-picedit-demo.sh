#!/usr/bin/env bash
# Copies the picture editor's sample project to ~/NdProj/PicDemo (kept when it is already
# there, so the pictures left open reopen) and opens it in NordaluneMaker.
#
#   scripts/run-picedit-demo.sh [--fresh]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="${HOME}/NdProj/PicDemo"
if [ "${1:-}" = "--fresh" ]; then rm -rf "$dest"; fi
if [ ! -f "$dest/Project.ndeprj" ]; then
  mkdir -p "$(dirname "$dest")"
  cp -r "$root/editor/picedit/sample/PicDemo" "$dest"
  rm -f "$dest/README.md"
fi
exec bash "$root/scripts/run-maker.sh" "$dest/Project.ndeprj"
