#!/usr/bin/env bash
# Start-up of the editor beside Kid3 on the same track: time from process
# start to the window mapped (and, for versedit, to the track's fields filled
# and the first paint), and peak resident memory 1.5 s after the window came.
# Starts its own Xvfb when no display is set. Prints the median of RUNS runs.
#
#   bench/editor/bench_startup.sh [RUNS]      (default 7; BUILD_DIR default build)
#   SCREEN=2048x1536 bench/editor/bench_startup.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${1:-7}
versedit=$build/editor/versedit
mapwait=$build/bench/editor/mapwait
for f in "$versedit" "$mapwait" "$build/tools/versetag/versetag"; do
  [[ -x $f ]] || { echo "bench_startup: $f not built (targets versedit mapwait versetag)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/versemark-bench.XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    break
  done
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1
fi

# The same track for both; fresh settings for every run of each program.
track=$work/sample.mp3
sh "$root/scripts/sample-track.sh" "$track" "$build" >/dev/null 2>&1
mkdir -p "$work/prog"
cp "$versedit" "$work/prog/versedit"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

median() { sort -n | awk '{a[NR]=$1} END {if (NR==0) print "-"; else print a[int((NR+1)/2)]}'; }

# run NAME COMMAND...: collects mapped_ms, peak_rss_kb and the program's own reports.
run() {
  local name=$1
  shift
  : > "$work/$name.txt"
  for _ in $(seq "$runs"); do
    rm -f "$work/prog/PLUGIN.INI"
    rm -rf "$HOME/.config" "$HOME/.local"
    "$mapwait" --settle 1.5 -- "$@" >> "$work/$name.txt" 2>/dev/null || echo "mapwait_failed 1" >> "$work/$name.txt"
  done
  local mapped rss filled shown
  mapped=$(awk '$1=="mapped_ms"{print $2}' "$work/$name.txt" | median)
  rss=$(awk '$1=="peak_rss_kb"{printf "%.1f\n", $2/1024}' "$work/$name.txt" | median)
  filled=$(awk '$1=="filled_ms"{print $2}' "$work/$name.txt" | median)
  shown=$(awk '$1=="shown_ms"{print $2}' "$work/$name.txt" | median)
  printf '%-24s mapped %7s ms   fields filled %7s ms   first paint %7s ms   peak RSS %6s MB\n' \
    "$name" "$mapped" "$filled" "$shown" "$rss"
}

echo "X display $DISPLAY ($(xdpyinfo 2>/dev/null | awk '/dimensions/{print $2}')), $runs runs each, medians:"
export VERSEMARK_STARTUP_REPORT=1
run "versedit (no track)" "$work/prog/versedit"
run "versedit TRACK" "$work/prog/versedit" "$track"
unset VERSEMARK_STARTUP_REPORT
if command -v kid3-qt >/dev/null; then
  run "kid3-qt TRACK" kid3-qt "$track"
else
  echo "kid3-qt not installed: no comparison (scripts/deps.sh --all installs it)"
fi
