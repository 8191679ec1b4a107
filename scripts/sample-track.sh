#!/bin/sh
# Makes a small MP3-like track with tags, lyrics, information and an image
# entry, written by the tag tool.
# usage: scripts/sample-track.sh TRACK [BUILD_DIR]   VERSETAG=path overrides the tool.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
track=$1
build=${2:-${BUILD_DIR:-build}}
case $build in /*) ;; *) build=$root/$build ;; esac
versetag=${VERSETAG:-$build/tools/versetag/versetag}
if [ ! -x "$versetag" ]; then
  echo "sample-track: $versetag not found; build the project first (target versetag)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/versemark-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# An MPEG frame header and 16 KB of silence stand in for the audio.
printf '\377\373\220\000' > "$track"
head -c 16384 /dev/zero >> "$track"

cat > "$work/lyrics.txt" <<'LYRICS'
[00:05]Twinkle, twinkle, little star,
[00:09]How I wonder what you are!
[00:13]Up above the world so high,
[00:17]Like a diamond in the sky.
[00:21]Twinkle, twinkle, little star,
[00:25]How I wonder what you are!

[00:31]When the blazing sun is gone,
[00:35]When he nothing shines upon,
[00:39]Then you show your little light,
[00:43]Twinkle, twinkle, all the night.
LYRICS
printf 'Traditional lullaby\nWords: Jane Taylor, 1806\n' > "$work/info.txt"

"$versetag" --codepage 1252 set "$track" \
  --title "Twinkle, Twinkle, Little Star (demo recording)" \
  --artist "Versemark Demo Choir" --album "Lullabies" --year 1806 \
  --comment "Versemark sample track" --genre "Folk" --author "Jane Taylor" \
  --lyrics-file "$work/lyrics.txt" --info-file "$work/info.txt" \
  --image "$(printf 'cover.jpg\tFront cover\t[00:05]')"
