#!/usr/bin/env bash
# The long run of the kill harness: thousands of saves cut short every way
# (in-process faults at every write, sync, cut, create and remove; versetag
# killed by SIGKILL, SIGTERM and SIGINT at random instants and by strace at
# every system call of a save; two writers racing; saves that also write the
# ID3v2 lyrics, in place and by a new file renamed over the track, cut at every
# changing call and killed at random instants), each followed by the next open. Prints the table of outcomes; exits 1 when any track was damaged.
#
#   scripts/killharness.sh [--no-sync] [harness options...]
#
# Environment:
#   KILL_BUILD_DIR  build directory (default build-release in the repository)
#   KILL_DIR        folder for the tracks (default: a new one in TMPDIR; use a
#                   folder on the work disk to include real syncs)
#   KILL_ROUNDS     rounds of the steps and strace modes (default 20)
#   KILL_TIMED      saves killed at random instants, per signal (default 700)
#   KILL_RACE       saves of each race, both writers together (default 400)
#   KILL_FRONT_ROUNDS  rounds of the ID3v2 saves cut at every call, half of
#                   them in place and half growing (default 30)
#   KILL_FRONT_TIMED   ID3v2 saves killed at random instants (default 1200)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KILL_BUILD_DIR:-$ROOT/build-release}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVERSEMARK_GUI=OFF -DVERSEMARK_BENCH=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" >/dev/null
cmake --build "$BUILD" -j"${KILL_JOBS:-2}" --target tags_killharness versetag >/dev/null

args=(--versetag "$BUILD/tools/versetag/versetag"
      --rounds "${KILL_ROUNDS:-20}" --timed "${KILL_TIMED:-700}" --race "${KILL_RACE:-400}"
      --front-rounds "${KILL_FRONT_ROUNDS:-30}" --front-timed "${KILL_FRONT_TIMED:-1200}")
if [ -n "${KILL_DIR:-}" ]; then
  mkdir -p "$KILL_DIR"
  args+=(--dir "$KILL_DIR")
fi
exec "$BUILD/tests/tags/tags_killharness" "${args[@]}" "$@"
