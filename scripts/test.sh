#!/usr/bin/env bash
# Installs what the tests need (the test set of install-deps.sh), builds the
# sanitizer build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# Every C++ source as .clang-format has it; an unformatted file fails the run.
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format-14 --dry-run -Werror
# What the macOS build compiles, as its CMake files name it, must not use
# anything only Linux has.
scripts/check_macos_sources.sh
# Every test and benchmark, whatever an earlier configure left in the cache.
cmake --preset asan -DZELVORA_TESTS=ON -DZELVORA_BENCH=ON -DZELVORA_FUZZ=ON
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)" "$@"
