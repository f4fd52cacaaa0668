#!/usr/bin/env bash
# Installs the Debian packages of one set, each by name:
#
#   scripts/install-deps.sh run     building the release build and running the application
#   scripts/install-deps.sh test    the run set, and what the tests and benchmarks need
#                                   (the default)
#
# scripts/run.sh installs the run set, scripts/test.sh the test set.
# Idempotent: when all of them are present it does nothing at all.
set -euo pipefail

set_name=${1:-test}

run_packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qcoro-qt6-dev nlohmann-json3-dev libboost1.81-dev
    libavahi-compat-libdnssd-dev
    # packs the manual page and the changelog at build time
    gzip
    # loaded at run time, so no library links them: the X11 platform plugin,
    # and Qt's own texts (the file dialog) in Portuguese
    qt6-qpa-plugins qt6-translations-l10n
    # the announcement (avahi-daemon on the system bus); dbus-send of
    # scripts/dnssd_hint.sh asks it whether it runs
    avahi-daemon dbus
    # a font for the window's texts
    fonts-dejavu-core
)

test_packages=(
    git
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev clang-14 clang-format-14 libclang-rt-14-dev
    # resolves the sources' conditionals as macOS sees them (check_macos_sources.sh)
    unifdef
    # the stalling FUSE volume of the upload tests (tests/upload/stalling_volume.py)
    fuse3 python3-fuse
    avahi-utils python3-zeroconf python3-dbus python3-gi iproute2
    xvfb xdotool imagemagick x11-utils curl nginx-light procps file dpkg-dev
    desktop-file-utils appstream lintian
    # a FUSE volume that stalls, for the tests of a drop on a stalled disk
    libfuse3-dev
    # its logind bus policy lets the sleep-hold test's fake logind own that name
    systemd
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3 time
)

case $set_name in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
