#!/usr/bin/env bash
# The walk of a folder of 10,000 small files in 100 folders on the local
# disk, and the time from the drop of that folder to the first request head
# at a scripted endpoint on 127.0.0.1.
#
#   ROUNDS=7 bench/folder_walk/run.sh [FOLDERS [FILES]]   (default 100 × 100)
#
# The tree is made under build/release-bench (the disk the worktree is on,
# never a tmpfs). Run as root, each measure is also taken with the page
# cache, dentries and inodes emptied before every round (this empties them
# for the whole machine). Uses the release build with the benchmarks in
# build/release-bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/release-bench"
folders=${1:-100}
files=${2:-100}
cmake --preset release-bench -S "$root" >/dev/null
cmake --build "$build" --target folder_walk_bench -j8 >/dev/null
"$build/bench/folder_walk/folder_walk_bench" --folders "$folders" --files "$files" \
    --rounds "${ROUNDS:-7}" --dir "$build"
