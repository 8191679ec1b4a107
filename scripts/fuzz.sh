#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang, ASan and UBSan, and runs
# each for a bounded time with its seed corpus. Exits non-zero when a target
# crashes (or leaks, times out or runs out of memory).
#
#   scripts/fuzz.sh [TARGET...]      default: every fuzz_* target
#
# Environment:
#   FUZZ_SECONDS    seconds per target (default 60)
#   FUZZ_BUILD_DIR  build directory (default build-fuzz in the repository)
#   FUZZ_JOBS       parallel build jobs (default 2)
#
# Seeds of target fuzz_<area>_<name> are read from fuzz/<area>/corpus_<name>/
# (or fuzz/<area>/corpus/), plus the folders fuzz/<area>/<name>.seeds lists (one
# per line, from the repository's top, e.g. stored test pages); its dictionary
# from fuzz/<area>/<name>.dict. New
# inputs go to <build>/corpus/<target>/, crash reproducers to <build>/artifacts/,
# logs to <build>/logs/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECS=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-2}

for tool in clang clang++ cmake; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool not found" >&2; exit 2; }
done

# The core library gets coverage and sanitizers too; the fuzz targets add
# -fsanitize=fuzzer themselves, which links libFuzzer's main.
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVERSEMARK_FUZZ=ON -DVERSEMARK_GUI=OFF -DVERSEMARK_TESTS=OFF -DVERSEMARK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$SAN" >/dev/null

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(cmake --build "$BUILD" --target help |
    sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p' | sort -u)
fi
if [ ${#TARGETS[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets configured" >&2
  exit 2
fi
cmake --build "$BUILD" -j"$JOBS" --target "${TARGETS[@]}"

mkdir -p "$BUILD/artifacts" "$BUILD/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

SUMMARY=()
FAILED=0
for t in "${TARGETS[@]}"; do
  exe=$(find "$BUILD/fuzz" -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "fuzz.sh: $t was not built" >&2
    FAILED=1
    SUMMARY+=("$(printf '%-24s %s' "$t" "NOT BUILT")")
    continue
  fi
  area=$(basename "$(dirname "$exe")")
  src="$ROOT/fuzz/$area"
  name=${t#fuzz_"$area"_}
  name=${name#fuzz_}
  seeds=""
  for c in "$src/corpus_$name" "$src/corpus/$name" "$src/corpus"; do
    if [ -d "$c" ]; then seeds=$c; break; fi
  done
  extra=()
  if [ -f "$src/$name.seeds" ]; then
    while IFS= read -r d; do
      [ -n "$d" ] && [ -d "$ROOT/$d" ] && extra+=("$ROOT/$d")
    done <"$src/$name.seeds"
  fi
  dict=()
  for d in "$src/$name.dict" "$src/$t.dict"; do
    if [ -f "$d" ]; then dict=("-dict=$d"); break; fi
  done
  work="$BUILD/corpus/$t"
  mkdir -p "$work"
  log="$BUILD/logs/$t.log"
  echo "=== $t: ${SECS}s, seeds ${seeds:-none} ${extra[*]}, dictionary ${dict[*]:-none}"
  set +e
  "$exe" -max_total_time="$SECS" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$t-" "${dict[@]}" "$work" ${seeds:+"$seeds"} "${extra[@]}" >"$log" 2>&1
  rc=$?
  set -e
  # Last status line (cov/ft/corp/exec/s) and the final statistics.
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p')
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc)"
    FAILED=1
    echo "--- $t failed; log $log; reproducer(s):"
    ls -1 "$BUILD/artifacts/$t-"* 2>/dev/null || true
    grep -E 'ERROR: |invariant failed|runtime error' "$log" | head -n 5 || true
  fi
  SUMMARY+=("$(printf '%-24s %-18s execs %-10s exec/s %-7s cov %-6s ft %-7s corpus %s' \
    "$t" "$result" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")")
done

echo
echo "=== fuzzing summary (${SECS}s per target)"
printf '%s\n' "${SUMMARY[@]}"
exit $FAILED
