#!/usr/bin/env bash
# Builds the .deb with cpack and checks what it installs and depends on.
set -euo pipefail
build=$1 out=$2
rm -rf "$out" && mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
fail=0
for path in ./usr/bin/Zelvora_Pro_Envio ./usr/share/applications/zelvora-pro-envio.desktop \
    ./usr/share/icons/hicolor/scalable/apps/zelvora-pro-envio.svg; do
    grep -q " $path\$" <<<"$contents" || { echo "FAIL: $path is not in the package"; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libavahi-compat-libdnssd1 qt6-qpa-plugins; do
    grep -q "$needed" <<<"$depends" || { echo "FAIL: Depends lacks $needed: $depends"; fail=1; }
done
dpkg-deb -x "$deb" "$out/root"
grep -q '^Exec=Zelvora_Pro_Envio$' "$out/root/usr/share/applications/zelvora-pro-envio.desktop" ||
    { echo "FAIL: the menu entry does not start the executable"; fail=1; }
[ $fail -eq 0 ] && echo "PASS: $(basename "$deb")"
exit $fail
