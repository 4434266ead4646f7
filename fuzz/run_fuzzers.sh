#!/bin/sh
# Runs the fuzz targets one after another: each starts from its seed corpus in fuzz/corpus/
# (every seed is replayed first) and then fuzzes for the given number of seconds.
#
#     fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
#
# BUILD_DIR is the build made by `make fuzz` (build/fuzz). New inputs are kept in
# BUILD_DIR/fuzz-work/corpus/<target>/ and reused by the next run; crashes are written to
# BUILD_DIR/fuzz-work/artifacts/<target>/; the full log of a run is in BUILD_DIR/fuzz-work/logs/.
# Commands run in BUILD_DIR/fuzz-work/run, so files the engine may write (the debug log) stay
# out of the source tree. The exit status is 1 when any target failed.
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
targets=${*:-"fen commands book time network"}
fuzz_root=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-work
mkdir -p "$work/run" "$work/logs"

failed=0
for target in $targets; do
  program=$build/fuzz/fuzz_$target
  seeds=$fuzz_root/corpus/$target
  corpus=$work/corpus/$target
  artifacts=$work/artifacts/$target
  log=$work/logs/$target.log
  dictionary=$fuzz_root/dictionaries/$target.dict
  mkdir -p "$corpus" "$artifacts"
  if [ ! -x "$program" ]; then
    echo "fuzz $target: $program not built (make fuzz)" >&2
    failed=1
    continue
  fi

  set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$artifacts/"
  [ -f "$dictionary" ] && set -- "$@" -dict="$dictionary"
  # New inputs go to the first directory; the seeds are only read.
  if (cd "$work/run" && "$program" "$@" "$corpus" "$seeds") >"$log" 2>&1; then
    summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | tr -s "[:space:]" " " | sed "s/ *$//")
    rate=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
    echo "fuzz $target: passed, $summary, ${rate:-?} exec/s"
  else
    echo "fuzz $target: FAILED, crash input in $artifacts/, log $log" >&2
    tail -n 60 "$log" >&2
    failed=1
  fi
done
exit $failed
