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
# An MPEG frame header and 16 KB of silence stand in for the audio.
printf '\377\373\220\000' > "$track"
head -c 16384 /dev/zero >> "$track"

cat > "$work/lyrics.txt" <<'LYRICS'
[00:05]Twinkle, twinkle, little star,
[00:09]How I wonder what you are!
[00:13]Up above the world so high,
[00:17]Like a diamond in the sky.
LYRICS
printf 'Traditional lullaby\nWords: Jane Taylor, 1806\n' > "$work/info.txt"

"$versetag" --codepage 1252 set "$track" \
  --title "Twinkle, Twinkle, Little Star (demo recording)" \
  --artist "Versemark Demo Choir" --album "Lullabies" --year 1806 \
  --comment "Made by scripts/demo.sh" --genre "Folk" --author "Jane Taylor" \
  --lyrics-file "$work/lyrics.txt" --info-file "$work/info.txt" \
  --image "$(printf 'cover.jpg\tFront cover\t[00:05]')"

echo "== versetag show $track"
"$versetag" --codepage 1252 show "$track"
echo
echo "== versetag show --json (for scripts)"
"$versetag" --codepage 1252 show "$track" --json
echo
echo "== the tag area at the end of the file"
tail -c 400 "$track" | od -A d -c | tail -n 12
