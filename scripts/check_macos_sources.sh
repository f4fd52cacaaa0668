#!/usr/bin/env bash
# Fails when a source that the macOS build compiles still uses something
# only Linux has, once its conditional blocks are resolved as on macOS.
#
# We build and test on Linux only, so nothing else notices. Which files the
# macOS build compiles is not a list kept here: scripts/macos_sources.cmake
# reads the project's CMake files as a macOS configure does and names every
# source a target gets there, and from those this follows every header they
# include (in quotes, found next to the file or in a target's include
# directories). Each file goes through unifdef with the conditions a macOS
# compiler sees, and what survives is searched for the Linux-only names
# below; only the includes that survive are followed. Comments are dropped
# first, so that code may say why it avoids them.
#
# Lines keep their numbers (-l, and comments keep their line feeds).
#
# Usage: scripts/check_macos_sources.sh [FILE...]
#   (default: what the macOS build compiles; FILEs are checked with the
#   headers they include). CHECK_MACOS_LIST=1 lists the files checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# What a macOS compiler defines, and the socket options <netinet/tcp.h> has
# there: TCP_KEEPALIVE (the idle time), TCP_KEEPINTVL and TCP_KEEPCNT (since
# 10.8) and TCP_RXT_CONNDROPTIME; it has no TCP_KEEPIDLE, TCP_USER_TIMEOUT.
conditions=(
    -D__APPLE__ -D__MACH__ -U__linux__ -U__linux -Ulinux -U__gnu_linux__ -U__GLIBC__
    -DQ_OS_MACOS -DQ_OS_DARWIN -DQ_OS_APPLE -DQ_OS_UNIX -UQ_OS_LINUX -UQ_OS_WIN
    -DTCP_KEEPALIVE -DTCP_KEEPINTVL -DTCP_KEEPCNT -DTCP_RXT_CONNDROPTIME
    -UTCP_KEEPIDLE -UTCP_USER_TIMEOUT -USO_PEERCRED -UMSG_NOSIGNAL -USOCK_CLOEXEC
)

# Names that exist on Linux alone, each with what macOS has instead:
#   TCP_KEEPIDLE -> TCP_KEEPALIVE; TCP_USER_TIMEOUT -> TCP_RXT_CONNDROPTIME;
#   SO_PEERCRED -> LOCAL_PEERCRED or getpeereid(); MSG_NOSIGNAL -> SO_NOSIGPIPE;
#   SOCK_CLOEXEC, SOCK_NONBLOCK, accept4, pipe2 -> fcntl() after the call;
#   epoll -> kqueue; eventfd, signalfd, timerfd -> a pipe or kqueue;
#   inotify -> FSEvents or kqueue; prctl, setns, unshare, CLONE_NEW* -> none;
#   splice, memfd_create, O_PATH, O_TMPFILE, O_DIRECT -> none (F_NOCACHE);
#   getrandom -> getentropy(); malloc_trim, mallinfo -> none (glibc's);
#   st_mtim, st_ctim, st_atim -> st_mtimespec, st_ctimespec, st_atimespec.
names='TCP_KEEPIDLE|TCP_USER_TIMEOUT|SO_PEERCRED|MSG_NOSIGNAL|SOCK_CLOEXEC|SOCK_NONBLOCK'
names+='|accept4|pipe2|epoll_[a-z_]+|EPOLL[A-Z_]*|eventfd|signalfd|timerfd_[a-z]+'
names+='|inotify_[a-z_]+|IN_[A-Z_]+|prctl|PR_SET_[A-Z_]+|setns|unshare|CLONE_NEW[A-Z]+'
names+='|splice|memfd_create|O_PATH|O_TMPFILE|O_DIRECT|getrandom|malloc_trim|mallinfo2?'
names+='|st_mtim|st_ctim|st_atim'
# Headers that exist on Linux alone (or in glibc alone).
headers='linux/[^>]*|sys/epoll\.h|sys/eventfd\.h|sys/inotify\.h|sys/prctl\.h|sys/signalfd\.h'
headers+='|sys/timerfd\.h|sys/sendfile\.h|sys/sysinfo\.h|sys/vfs\.h|sys/statfs\.h|malloc\.h'
headers+='|features\.h|mntent\.h|sys/sysmacros\.h'
# /proc is Linux's view of processes; macOS has none (sysctl, proc_pidinfo).
paths='"/proc/'

root=$PWD
listing=$(cmake -DROOT="$root" -P scripts/macos_sources.cmake 2>&1) || {
    printf '%s\n' "$listing" >&2
    echo "scripts/macos_sources.cmake could not read the build as macOS would" >&2
    exit 2
}
sources=() includes=()
while read -r kind path; do
    # Sources made in the build tree are none of ours.
    [[ $path == "$root"/* ]] || continue
    case $kind in
    source)
        [ -f "$path" ] || {
            echo "${path#"$root"/}: named by the build but missing" >&2
            exit 2
        }
        sources+=("$(realpath -m --relative-to="$root" "$path")")
        ;;
    include) includes+=("$(realpath -m --relative-to="$root" "$path")") ;;
    *)
        printf '%s\n' "$listing" >&2
        echo "scripts/macos_sources.cmake said something unexpected" >&2
        exit 2
        ;;
    esac
done <<<"$listing"
[ ${#sources[@]} -gt 0 ] || {
    echo "scripts/macos_sources.cmake named no sources" >&2
    exit 2
}
if [ $# -gt 0 ]; then
    queue=("$@")
else
    queue=("${sources[@]}")
fi

# The file that `#include "NAME"` in FILE reads: next to FILE, else in the
# first include directory that has it; nothing for a generated or system one.
find_header() {
    local dir
    for dir in "$(dirname "$1")" "${includes[@]}"; do
        if [ -f "$dir/$2" ]; then
            realpath --relative-to="$root" "$dir/$2"
            return
        fi
    done
}

declare -A seen=()
status=0
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    [ -z "${seen[$file]:-}" ] || continue
    seen[$file]=1
    # unifdef exits 1 when it changed something, 2 on trouble. It does not
    # know C++ raw strings; for a file with one it reads the lines as plain
    # text (-t), which only directives inside comments could mislead.
    resolve() { unifdef -l "${conditions[@]}" "$@" "$file" 2>/dev/null || [ $? -eq 1 ]; }
    resolved=$(resolve) || resolved=$(resolve -t) || {
        echo "$file: unifdef failed" >&2
        exit 2
    }
    code=$(printf '%s\n' "$resolved" | perl -0pe 's{/\*.*?\*/}{$&=~tr/\n//cdr}gse; s{//[^\n]*}{}g')
    hits=$(printf '%s\n' "$code" | grep -nE "\\b($names)\\b|#[[:space:]]*include[[:space:]]*<($headers)>|$paths" || true)
    if [ -n "$hits" ]; then
        printf '%s\n' "$hits" | sed "s|^|$file:|"
        status=1
    fi
    while read -r name; do
        header=$(find_header "$file" "$name")
        if [ -n "$header" ]; then
            queue+=("$header")
        fi
    done < <(printf '%s\n' "$code" | sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p')
done
if [ $status -ne 0 ]; then
    echo "Linux-only code above survives the macOS conditions: put it behind a feature test." >&2
fi
if [ -n "${CHECK_MACOS_LIST:-}" ]; then
    printf '%s\n' "${!seen[@]}" | sort >&2
fi
exit $status
