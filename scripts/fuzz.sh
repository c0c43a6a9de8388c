#!/usr/bin/env bash
# Builds the libFuzzer programs and runs each for a while over a copy of its seed corpus.
#
#   scripts/fuzz.sh [-t seconds] [-j jobs] [-k] [-b build folder] [--no-build] [target ...]
#
#   -t  seconds per target (default 60)
#   -j  targets run at once, also the build's job count (default 1)
#   -k  keep going after a finding (libFuzzer's fork mode), so one known crash does not end
#       a target's run
#   -b  build folder (default build-fuzz)
#   target: a name in fuzz/ with or without "_fuzz" (default: all)
#
# Each target works in <build>/fuzz-runs/<target>/: corpus/ (the committed seeds of
# fuzz/corpus/<target>/ plus what earlier runs found), artifacts/ (crash-, leak-, oom-,
# timeout- files) and log. A table row per target is printed when it ends, and the whole table
# again at the end (also in <build>/fuzz-runs/summary.md). Exit status 1 when anything was found.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
jobs=1
build=$root/build-fuzz
do_build=1
keep_going=()
targets=()
while [ $# -gt 0 ]; do
  case $1 in
  -t) seconds=$2; shift 2 ;;
  -j) jobs=$2; shift 2 ;;
  -k) keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1); shift ;;
  -b) build=$(realpath -m "$2"); shift 2 ;;
  --no-build) do_build=0; shift ;;
  -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) targets+=("${1%_fuzz}_fuzz"); shift ;;
  esac
done

if [ "$do_build" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORV_FUZZ=ON >/dev/null || exit 2
  fi
  cmake --build "$build" -j "$jobs" || exit 2
fi
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/$t" ] || { echo "no fuzz program $build/fuzz/$t" >&2; exit 2; }
done

runs=$build/fuzz-runs
mkdir -p "$runs"
# Undefined behaviour stops the run like a crash, so it leaves a reproducer (set UBSAN_OPTIONS
# yourself, e.g. with suppressions=<file>, to fuzz past a known report).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}handle_abort=1
# Targets that build windows (the diagram readers and label formats) need no display.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Targets whose inputs pass through Qt widgets, whose caches keep memory from one input to the
# next: libFuzzer's leak check after each input would run nearly every input twice and scan the
# heap (60 instead of 600 inputs/s). They fuzz without it, then run their whole corpus once with
# it, each input checked as it ends (a leak leaves its leak- reproducer as usual).
leak_pass=" project_reader_fuzz help_page_fuzz "

# One table row: target | seconds | executions | exec/s | findings.
run_one() {
  local t=$1 dir=$runs/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -d "$root/fuzz/corpus/$t" ]; then
    cp -n "$root/fuzz/corpus/$t"/* "$dir/corpus/" 2>/dev/null
  fi
  ls "$dir/artifacts" | sort >"$dir/before"
  local start=$SECONDS leaks=()
  [[ $leak_pass == *" $t "* ]] && leaks=(-detect_leaks=0)
  "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$dir/artifacts/" \
    "${leaks[@]}" "${keep_going[@]}" "$dir/corpus" >"$dir/log" 2>&1
  local took=$((SECONDS - start))
  local execs rate
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*$')
  if [ -z "$execs" ]; then # no final statistics: the last status line
    execs=$(grep -oE '^#[0-9]+' "$dir/log" | tail -1 | tr -d '#')
  fi
  execs=${execs:-0}
  if [ ${#leaks[@]} -gt 0 ]; then
    "$build/fuzz/$t" -runs=0 -detect_leaks=1 -rss_limit_mb=2048 -timeout=30 -close_fd_mask=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/leak-log" 2>&1
    cat "$dir/leak-log" >>"$dir/log"
  fi
  rate=$((took > 0 ? execs / took : execs))
  local findings=none new
  new=$(ls "$dir/artifacts" | sort | comm -13 "$dir/before" - | grep -E '^(crash|leak|oom|timeout)-')
  if [ -n "$new" ]; then
    # Counts by kind, the folder, and the first report (sanitizer summary or error line).
    local counts what
    counts=$(echo "$new" | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s%d %s", (NR > 1 ? ", " : ""), $1, $2}')
    what=$(grep -m1 -E '^SUMMARY: |runtime error: |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' \
      "$dir/log" | sed -e 's/^SUMMARY: //' -e 's/^==[0-9]*== *//' -e "s#$root/##g" -e 's#\.\./##g' -e 's#|#/#g')
    findings="$counts in ${dir#"$root"/}/artifacts${what:+ - $what}"
  fi
  printf '| %s | %d | %d | %d | %s |\n' "$t" "$took" "$execs" "$rate" "$findings" |
    tee "$dir/row"
}

echo "| target | seconds | executions | exec/s | findings |"
echo "|---|---|---|---|---|"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  run_one "$t" &
done
wait

{
  echo "| target | seconds | executions | exec/s | findings |"
  echo "|---|---|---|---|---|"
  for t in "${targets[@]}"; do
    cat "$runs/$t/row"
  done
} >"$runs/summary.md"
echo
cat "$runs/summary.md"
if tail -n +3 "$runs/summary.md" | grep -qv '| none |$'; then
  exit 1
fi
exit 0
