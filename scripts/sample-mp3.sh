#!/bin/sh
# Makes a sample MP3 to play while stamping lyrics: a tone that rises over the
# whole length and pulses every five seconds, so the position can be heard.
# usage: scripts/sample-mp3.sh FILE [SECONDS]   (default 30; needs sox and libsox-fmt-mp3)
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 FILE [SECONDS]" >&2
  exit 2
fi
file=$1
seconds=${2:-30}
case $seconds in '' | *[!0-9]*) echo "$0: SECONDS must be a whole number" >&2; exit 2 ;; esac
if ! command -v sox >/dev/null 2>&1; then
  echo "$0: sox is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
sox -n -r 44100 -c 2 "$file" synth "$seconds" sine 440-880 tremolo 0.2 40 fade 0.2 "$seconds" 0.5
