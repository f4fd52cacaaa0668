#!/usr/bin/env bash
# Upload throughput and memory, side by side in one run, into one receiver:
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`.
# Senders: our driver (TransferHost::send + FileChunkSource), curl in its
# streaming form (-X POST -H 'Expect:' -T) and a raw TCP copy of the same
# bytes, for 64 MiB, 1 GiB and 4 GiB files from the page cache.
#
#   ROUNDS=3 bench/throughput/run.sh [CHUNK_BYTES...]  (default: the built-in chunk size)
#
# The senders take turns within each round, and the rounds repeat, so that
# a load that comes and goes on the machine falls on all of them alike.
# Prints, per sender and file, the median over the rounds of MB/s, CPU
# seconds per GiB and peak RSS (and, for ours, above the driver's idle
# RSS), then the ratios to curl and raw TCP with the targets. Uses the
# release build in build/upload-release.
set -euo pipefail
# shellcheck source=../nginx_receiver.sh
. "$(dirname "$0")/../nginx_receiver.sh"

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/upload-release"
cmake --preset release-bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target upload_driver raw_tcp_send -j8 >/dev/null
driver="$build/bench/throughput/upload_driver"
raw="$build/bench/throughput/raw_tcp_send"
chunks=("$@")
[ ${#chunks[@]} -eq 0 ] && chunks=(default)

work="$(mktemp -d "${TMPDIR:-/tmp}/upload-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    stop_receiver
    rm -rf "$work"
}
trap cleanup EXIT

route=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0
start_receiver "$work"
url="http://127.0.0.1:$port/$route/upload"

echo "Generating files in $work ..."
head -c $((64 << 20)) /dev/urandom >"$work/f64m.bin"
# 1 GiB and 4 GiB: the 64 MiB of random bytes repeated (dense, not sparse).
for _ in $(seq 16); do cat "$work/f64m.bin"; done >"$work/f1g.bin"
for _ in $(seq 64); do cat "$work/f64m.bin"; done >"$work/f4g.bin"
files=(f64m f1g f4g)
# Warm the page cache so that every sender reads from memory alike.
for file in "${files[@]}"; do cat "$work/$file.bin" >/dev/null; done

# measure COMMAND... -> "elapsed user sys maxrss_kb"; the wall time from the
# nanosecond clock, since time(1) rounds it to 10 ms.
measure() {
    local out="$work/time.$$" start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$out" "$@" >"$work/out.$$" 2>&1 || {
        echo "FAILED: $*" >&2; cat "$work/out.$$" >&2; return 1; }
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.4f", (b-a)/1e9}') $(cat "$out")"
}

median() { sort -g | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

rounds=${ROUNDS:-3}
senders=(curl raw)
for c in "${chunks[@]}"; do senders+=("driver:$c"); done

idle_samples=()
for _ in $(seq "$rounds"); do idle_samples+=("$(measure "$driver" --idle | awk '{print $4}')"); done
idle=$(printf '%s\n' "${idle_samples[@]}" | median)
printf '\nidle RSS of the driver: %d KiB (median of %d)\n' "$idle" "$rounds"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A samples
for round in $(seq "$rounds"); do
    for file in "${files[@]}"; do
        path="$work/$file.bin"
        size=$(stat -c %s "$path")
        for sender in "${senders[@]}"; do
            case "$sender" in
            curl) line=$(measure curl -sS -o /dev/null -X POST -H 'Expect:' -T "$path" "$url") ;;
            raw) line=$(measure "$raw" "$port" "/$route/upload" "$path") ;;
            driver:default) line=$(measure "$driver" "$port" "$path") ;;
            driver:*) line=$(measure "$driver" "$port" "$path" "${sender#driver:}") ;;
            esac
            read -r elapsed user sys rss <<<"$line"
            rate=$(awk -v s="$size" -v e="$elapsed" 'BEGIN{printf "%.0f", s/(e>0?e:0.001)/1e6}')
            cpu=$(awk -v s="$size" -v u="$user" -v y="$sys" 'BEGIN{printf "%.3f", (u+y)/(s/1073741824)}')
            samples[$sender.$file.rate]+="$rate "
            samples[$sender.$file.cpu]+="$cpu "
            samples[$sender.$file.rss]+="$rss "
        done
    done
    echo "round $round of $rounds done"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A rate cpu
printf '\nMedians of %d interleaved rounds\n' "$rounds"
printf '%-16s %-5s %10s %11s %10s %14s   %s\n' sender file 'MB/s' 'CPU s/GiB' 'RSS KiB' 'RSS-idle KiB' 'MB/s per round'
for file in "${files[@]}"; do
    for sender in "${senders[@]}"; do
        r=$(tr ' ' '\n' <<<"${samples[$sender.$file.rate]}" | grep . | median)
        c=$(tr ' ' '\n' <<<"${samples[$sender.$file.cpu]}" | grep . | median)
        m=$(tr ' ' '\n' <<<"${samples[$sender.$file.rss]}" | grep . | median)
        rate[$sender.$file]=$r
        cpu[$sender.$file]=$c
        extra=""
        [[ $sender == driver:* ]] && extra=$(awk -v m="$m" -v i="$idle" 'BEGIN{printf "%.0f", m-i}')
        printf '%-16s %-5s %10s %11s %10s %14s   %s\n' "$sender" "$file" "$r" "$c" "$m" "$extra" \
            "${samples[$sender.$file.rate]}"
    done
done

echo
echo "Ratios of the medians (throughput: higher is better; CPU: lower is better)"
echo "targets: ours >= 1.2x curl and >= 1.1x raw at 1 GiB and 4 GiB, >= 1.0x curl at 64 MiB"
for file in "${files[@]}"; do
    for sender in "${chunks[@]/#/driver:}"; do
        awk -v n="$sender" -v f="$file" -v r="${rate[$sender.$file]}" -v rc="${rate[curl.$file]}" \
            -v rr="${rate[raw.$file]}" -v c="${cpu[$sender.$file]}" -v cc="${cpu[curl.$file]}" \
            'BEGIN{printf "  %-16s %-5s x%.2f curl  x%.2f raw  cpu x%.2f curl\n", n, f, r/rc, r/rr, (cc>0?c/cc:0)}'
    done
done
