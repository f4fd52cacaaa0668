#!/usr/bin/env bash
# Time per file over one long batch of small files on the real screen, into
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`,
# so that the process's CPU time is the application's alone.
#
#   ROUNDS=3 bench/long_batch/run.sh [FILES]    (default 2000 files, 3 rounds)
#
# Each round is one batch in a new process; it prints ms per file, CPU and
# wall, for the first, middle and last 100 files and the ratio last/first.
# A busy machine moves single rounds by a third or more, so the verdict is
# on the median of the rounds' ratios: the script fails when the median
# CPU or wall ratio is above 1.5. Uses the release build with the benchmarks
# in build/release-bench.
set -euo pipefail
# shellcheck source=../nginx_receiver.sh
. "$(dirname "$0")/../nginx_receiver.sh"

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/release-bench"
files=${1:-2000}
rounds=${ROUNDS:-3}
bound=1.5
cmake --preset release-bench -S "$root" >/dev/null
cmake --build "$build" --target long_batch_bench -j8 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/long-batch-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    stop_receiver
    rm -rf "$work"
}
trap cleanup EXIT

start_receiver "$work"
: >"$work/ratios"
for round in $(seq "$rounds"); do
    echo "round $round:"
    status=0
    "$build/bench/long_batch/long_batch_bench" --files "$files" --port "$port" \
        --max-ratio "$bound" >"$work/out" 2>"$work/stderr" || status=$?
    grep -v '^ratio \|^ok:\|^FAIL:' "$work/out" || true
    if [ "$status" -gt 1 ]; then
        grep -v 'XDG_RUNTIME_DIR\|propagateSizeHints' "$work/stderr" >&2 || true
        exit "$status"
    fi
    grep '^ratio ' "$work/out" >>"$work/ratios"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu=$(awk '{ print $3 }' "$work/ratios" | median)
wall=$(awk '{ print $5 }' "$work/ratios" | median)
echo "median of $rounds rounds, last/first: cpu $cpu, wall $wall (bound $bound)"
awk -v c="$cpu" -v w="$wall" -v b="$bound" 'BEGIN { exit !(c <= b && w <= b) }' || {
    echo "FAIL: above $bound"
    exit 1
}
