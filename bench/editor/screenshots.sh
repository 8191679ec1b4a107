#!/usr/bin/env bash
# Screenshots of the editor on the sample track under Xvfb, at each screen
# size given (default 1024x768 and 2048x1536): the four pages, a toolbar
# tooltip and the File menu.
#
#   bench/editor/screenshots.sh [OUT_DIR] [SIZE...]     (default build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${1:-$build/screenshots}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1024x768 2048x1536)
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/versemark-shots.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

track=$work/sample.mp3
sh "$root/scripts/sample-track.sh" "$track" "$build" >/dev/null 2>&1
mkdir -p "$work/prog"
cp "$build/editor/versedit" "$work/prog/"
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

for size in "${sizes[@]}"; do
  n=$(for n in $(seq 150 199); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { echo "$n"; break; }; done)
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:$n
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  rm -f "$work/prog/PLUGIN.INI"
  "$work/prog/versedit" "$track" >/dev/null 2>&1 &
  app=$!
  pids+=($app)
  win=$(xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
  sleep 0.5
  shot() { import -window "$win" "$out/editor-$size-$1.png"; }
  shot lyrics
  for page in tag info images; do
    xdotool key --window "$win" ctrl+Tab
    sleep 0.3
    shot "$page"
  done
  xdotool key --window "$win" ctrl+Tab
  # A tooltip: the pointer rests on the play button.
  eval "$(xdotool getwindowgeometry --shell "$win")"
  scale=$(( ${size%x*} / 1024 ))
  xdotool mousemove $((X + 2 + 2 * 34 * scale + 10 * scale)) $((Y + 30 + 12 * scale))
  sleep 1.5
  import -window root -crop "$((WIDTH < 900 ? WIDTH : 900))x$((HEIGHT / 3))+$X+$Y" "$out/editor-$size-tooltip.png"
  xdotool key --window "$win" alt+f
  sleep 0.4
  import -window root -crop "$((WIDTH < 900 ? WIDTH : 900))x$((HEIGHT / 2))+$X+$Y" "$out/editor-$size-filemenu.png"
  xdotool key Escape
  kill "$app" 2>/dev/null || true
  echo "$out/editor-$size-*.png"
done
