#!/usr/bin/env bash
# Two or more builds of our sender side by side, in turns, into one nginx on
# 127.0.0.1: the way to tell whether a change costs throughput, since single
# rounds on a shared machine vary by up to 2x for every sender alike.
#
#   ROUNDS=5 bench/throughput/turns.sh DRIVER...
#
# Each DRIVER is an upload_driver binary (bench/throughput/upload_driver.cpp
# of the build to compare; build it with the release-bench preset, or the
# release preset of commits before that preset). Every round sends the
# 64 MiB, 1 GiB and 4 GiB file (from the page cache) with each driver in
# turn, the order reversed every other round. Prints per file and driver the
# median MB/s and CPU seconds per GiB, and every round's MB/s.
set -euo pipefail
# shellcheck source=../nginx_receiver.sh
. "$(dirname "$0")/../nginx_receiver.sh"

[ $# -ge 1 ] || { echo "usage: ROUNDS=5 $0 DRIVER..." >&2; exit 2; }
drivers=("$@")
rounds=${ROUNDS:-5}

work="$(mktemp -d "${TMPDIR:-/tmp}/upload-turns.XXXXXX")"
nginx_pid=""
cleanup() {
    stop_receiver
    rm -rf "$work"
}
trap cleanup EXIT
start_receiver "$work"

head -c $((64 << 20)) /dev/urandom >"$work/f64m.bin"
for _ in $(seq 16); do cat "$work/f64m.bin"; done >"$work/f1g.bin"
for _ in $(seq 64); do cat "$work/f64m.bin"; done >"$work/f4g.bin"
files=(f64m f1g f4g)
for file in "${files[@]}"; do cat "$work/$file.bin" >/dev/null; done

measure() {
    local out="$work/time" start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$out" "$@" >"$work/out" 2>&1 || {
        echo "FAILED: $*" >&2; cat "$work/out" >&2; return 1; }
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.4f", (b-a)/1e9}') $(cat "$out")"
}
median() { sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A rates cpus
for round in $(seq "$rounds"); do
    order=("${!drivers[@]}")
    if ((round % 2 == 0)); then
        order=($(printf '%s\n' "${order[@]}" | tac))
    fi
    for file in "${files[@]}"; do
        size=$(stat -c %s "$work/$file.bin")
        for i in "${order[@]}"; do
            read -r elapsed user sys <<<"$(measure "${drivers[$i]}" "$port" "$work/$file.bin")"
            rates[$i.$file]+="$(awk -v s="$size" -v e="$elapsed" 'BEGIN{printf "%.0f", s/e/1e6}') "
            cpus[$i.$file]+="$(awk -v s="$size" -v u="$user" -v y="$sys" \
                'BEGIN{printf "%.3f", (u+y)/(s/1073741824)}') "
        done
    done
    echo "round $round of $rounds done"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '\n%-5s %-6s %8s %10s   %s\n' file driver 'MB/s' 'CPU s/GiB' 'MB/s per round'
for file in "${files[@]}"; do
    for i in "${!drivers[@]}"; do
        r=$(tr ' ' '\n' <<<"${rates[$i.$file]}" | grep . | median)
        c=$(tr ' ' '\n' <<<"${cpus[$i.$file]}" | grep . | median)
        printf '%-5s %-6s %8s %10s   %s\n' "$file" "#$((i + 1))" "$r" "$c" "${rates[$i.$file]}"
    done
done
for i in "${!drivers[@]}"; do echo "#$((i + 1)) ${drivers[$i]}"; done
