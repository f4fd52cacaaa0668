#!/usr/bin/env bash
# Time per file over one long batch of small files on the real screen, into
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`,
# so that the process's CPU time is the application's alone.
#
#   bench/long_batch/run.sh [FILES]    (default 2000)
#
# Prints ms per file, CPU and wall, for the first, middle and last 100
# files and the ratio last/first; fails when a ratio is above 1.5. Uses the
# release build in build/release.
set -euo pipefail
# shellcheck source=../nginx_receiver.sh
. "$(dirname "$0")/../nginx_receiver.sh"

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/release"
files=${1:-2000}
cmake --preset release -S "$root" >/dev/null
cmake --build "$build" --target long_batch_bench -j8 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/long-batch-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    stop_receiver
    rm -rf "$work"
}
trap cleanup EXIT

start_receiver "$work"
"$build/bench/long_batch/long_batch_bench" --files "$files" --port "$port" 2>"$work/stderr" || {
    status=$?
    grep -v 'XDG_RUNTIME_DIR\|propagateSizeHints' "$work/stderr" >&2 || true
    exit $status
}
