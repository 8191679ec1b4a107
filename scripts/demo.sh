#!/bin/sh
# Shows the tag tool at work: makes a small MP3-like track in a temporary
# folder, writes its tags with `versetag set` and prints them with `versetag show`.
# usage: scripts/demo.sh [BUILD_DIR]   (default: $BUILD_DIR or build); VERSETAG=path overrides.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-build}}
case $build in /*) ;; *) build=$root/$build ;; esac
versetag=${VERSETAG:-$build/tools/versetag/versetag}
if [ ! -x "$versetag" ]; then
  echo "demo: $versetag not found; build the project first (target versetag)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/versemark-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

track=$work/sample.mp3
VERSETAG=$versetag sh "$root/scripts/sample-track.sh" "$track" "$build"

echo "== versetag show $track"
"$versetag" --codepage 1252 show "$track"
echo
echo "== versetag show --json (for scripts)"
"$versetag" --codepage 1252 show "$track" --json
echo
echo "== the tag area at the end of the file"
tail -c 400 "$track" | od -A d -c | tail -n 12
