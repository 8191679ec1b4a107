#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor.
#   scripts/run.sh          opens a sample track (made once, in build/sample/)
#   scripts/run.sh TRACK    opens TRACK
# The tag tool's demonstration is scripts/demo.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session" >&2
  exit 1
fi
track=${1:-}
if [[ -n "$track" && ! -f "$track" ]]; then
  echo "run.sh: $track is not a file" >&2
  exit 1
fi
bash scripts/deps.sh
bash scripts/build.sh
build=${BUILD_DIR:-build}
if [[ -z "$track" ]]; then
  track=$build/sample/sample.mp3
  if [[ ! -f "$track" ]]; then
    mkdir -p "$build/sample"
    sh scripts/sample-track.sh "$track" "$build" >/dev/null
  fi
fi
exec "$build/editor/versedit" "$track"
