#!/bin/bash
# The trainer from end to end: its own tests, a small data set from the data tool, a few
# seconds of training, test cases exported from the network written, and that network loaded
# into the engine, which must search with it and answer a bestmove without refusing the file.
#
#     tools/train/smoke_test.sh ENGINE DATAGEN
#
# Without the data tool (DATAGEN missing) the trainer's own fake records stand in for its
# data. The test skips, with status 0, only when /usr/bin/python3 has no PyTorch. Every step
# uses at most 2 threads. Exits non-zero, saying which step failed, on any failure.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 ENGINE DATAGEN" >&2
  exit 2
fi
engine=$1
datagen=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
# The depth-6 search answers in about a second; the rest leaves room for a slow machine.
answer_seconds=120

fail() {
  echo "smoke test FAILED: $*" >&2
  exit 1
}

if ! "$python" -c 'import torch' 2>/dev/null; then
  echo "smoke test skipped: $python has no PyTorch (Debian's python3-torch)"
  exit 0
fi
[ -x "$engine" ] || fail "no engine at $engine"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONDONTWRITEBYTECODE=1

echo "== the trainer's tests"
(cd "$here" && "$python" -m unittest test_trainer) || fail "the trainer's tests"

echo "== data"
data=$work/data.bin
if [ -x "$datagen" ]; then
  "$datagen" --output "$data" --positions 2000 --nodes 500 --threads 2 --seed 1 ||
    fail "the data tool ($datagen)"
else
  echo "no data tool at $datagen: training on fake records instead"
  "$python" "$here/fake_data.py" --output "$data" --positions 2000 --seed 1 ||
    fail "the fake records"
fi
records=$(($(stat -c %s "$data") / 32))
echo "$records records"
[ "$records" -gt 0 ] || fail "the data file holds no record"

echo "== training"
network=$work/smoke.qnet
"$python" "$here/train.py" "$data" --output "$network" --epochs 100 --epoch-positions 20000 \
  --minutes 0.05 --batch-size 256 --threads 2 --report-seconds 1 || fail "training"
[ "$(stat -c %s "$network" 2>/dev/null)" = 394280 ] || fail "the network file is not 394280 bytes"

echo "== test cases"
cases=$work/cases.txt
"$python" "$here/export_cases.py" "$data" --network "$network" --output "$cases" --cases 20 ||
  fail "exporting test cases"
head -n 3 "$cases"
bad_lines=$(grep -cvE '^[1-8pnbrqkPNBRQK/]+ [wb] - - 0 1 ; -?[0-9]+$' "$cases")
[ "$(wc -l < "$cases")" -gt 0 ] && [ "$bad_lines" = 0 ] || fail "the test cases' format"

echo "== the engine searching with the network"
transcript=$work/engine.txt
# An engine that has exited makes writes fail instead of ending the script, and leaves its
# coprocess descriptors unset.
trap '' PIPE
coproc ENGINE { "$engine" 2>&1; }
engine_pid=$ENGINE_PID
trap 'kill "$engine_pid" 2>/dev/null; rm -rf "$work"' EXIT
send() {
  [ -n "${ENGINE[1]:-}" ] && printf '%s\n' "$1" >&"${ENGINE[1]}"
}
# Reads the engine's lines into the transcript until one starts with $1, or fails after $2 s.
wait_for() {
  local deadline=$((SECONDS + $2)) line left
  while left=$((deadline - SECONDS)) && [ "$left" -gt 0 ] && [ -n "${ENGINE[0]:-}" ] &&
    IFS= read -r -t "$left" line <&"${ENGINE[0]}"; do
    printf '%s\n' "$line" >> "$transcript"
    case $line in "$1"*) return 0 ;; esac
  done
  return 1
}
send uci
wait_for uciok 30 || fail "no uciok from $engine"
send "setoption name Evaluation value Network"
send "setoption name Network File value $network"
send isready
wait_for readyok 60 || fail "no readyok after loading the network"
send "position startpos"
send "go depth 6"
answered=yes
wait_for bestmove "$answer_seconds" || answered=no
send quit
wait "$engine_pid" 2>/dev/null
grep '^info string\|^No such option' "$transcript"
grep '^bestmove' "$transcript"
if grep -q '^No such option' "$transcript"; then
  fail "the engine has no network options"
fi
# Any message about the network that says it was not taken.
if grep -i '^info string' "$transcript" |
  grep -qiE "refus|reject|fail|error|cannot|can't|unable|invalid|corrupt|mismatch|not "; then
  fail "the engine refused the network file"
fi
[ "$answered" = yes ] || fail "no bestmove within $answer_seconds s of go depth 6"
echo "smoke test passed"
