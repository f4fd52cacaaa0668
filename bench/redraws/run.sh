#!/usr/bin/env bash
# The send screen's redraws while one file goes out at full speed, into
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`.
#
#   bench/redraws/run.sh [SIZE_GIB]    (default 4)
#
# The file is sparse (reads come from the page cache, as fast as memory).
# Prints the builds the batch made, its percent steps and its seconds.
# Uses the release build in build/redraws-release.
set -euo pipefail
# shellcheck source=../nginx_receiver.sh
. "$(dirname "$0")/../nginx_receiver.sh"

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/redraws-release"
size_gib=${1:-4}
cmake --preset release-bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target redraw_count -j8 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/redraws-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    stop_receiver
    rm -rf "$work"
}
trap cleanup EXIT

start_receiver "$work"

truncate -s "${size_gib}G" "$work/file.bin"
echo "${size_gib} GiB sparse file:"
"$build/bench/redraws/redraw_count" "$port" "$work/file.bin"
