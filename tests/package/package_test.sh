#!/usr/bin/env bash
# Builds the .deb with cpack and checks what it installs and depends on: the
# executable, the menu entry, the icon, the software-centre description and
# the copyright file, all named after one application id, and each file
# valid for the tools that desktops use to read it.
set -euo pipefail
build=$1 out=$2
id=io.github.zelvora.Envio
rm -rf "$out" && mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
fail=0
desktop=./usr/share/applications/$id.desktop
metainfo=./usr/share/metainfo/$id.metainfo.xml
for path in ./usr/bin/Zelvora_Pro_Envio "$desktop" ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    "$metainfo" ./usr/share/doc/zelvora-pro-envio/copyright; do
    grep -q " $path\$" <<<"$contents" || { echo "FAIL: $path is not in the package"; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6svg6 libavahi-compat-libdnssd1 qt6-qpa-plugins \
    qt6-translations-l10n; do
    grep -q "$needed" <<<"$depends" || { echo "FAIL: Depends lacks $needed: $depends"; fail=1; }
done
dpkg-deb -x "$deb" "$out/root"
root=$out/root

# The menu entry: what it starts, how panels match its window (the window's
# WM_CLASS is the executable's name), and the keys a desktop shows.
entry=$root/$desktop
for line in 'Exec=Zelvora_Pro_Envio' "Icon=$id" 'StartupWMClass=Zelvora_Pro_Envio' \
    'Name[pt_BR]=Zelvora Pro · Envio'; do
    grep -qxF "$line" "$entry" || { echo "FAIL: the menu entry lacks '$line'"; fail=1; }
done
for key in GenericName Keywords 'Comment\[pt_BR\]'; do
    grep -q "^$key=." "$entry" || { echo "FAIL: the menu entry has no $key"; fail=1; }
done
if ! report=$(desktop-file-validate "$entry" 2>&1) || [ -n "$report" ]; then
    echo "FAIL: desktop-file-validate: $report"
    fail=1
fi

# The description: its id and launchable are the menu entry's, its
# screenshots are the repository's own, and it validates offline.
meta=$root/$metainfo
grep -qF "<id>$id</id>" "$meta" || { echo "FAIL: the metainfo id is not $id"; fail=1; }
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" ||
    { echo "FAIL: the metainfo does not launch $id.desktop"; fail=1; }
grep -q '<content_rating type="oars-1.1"' "$meta" || { echo "FAIL: no content rating"; fail=1; }
grep -q '<description>' "$meta" || { echo "FAIL: no description"; fail=1; }
shots=$(grep -o '<image>[^<]*</image>' "$meta" | sed 's#<image>.*/docs/screenshots/##; s#</image>##')
[ -n "$shots" ] || { echo "FAIL: the metainfo has no screenshots"; fail=1; }
here=$(cd "$(dirname "$0")" && pwd)
for shot in $shots; do
    [ -f "$here/../../docs/screenshots/$shot" ] ||
        { echo "FAIL: screenshot $shot is not in docs/screenshots"; fail=1; }
done
appstreamcli validate --no-net "$meta" >"$out/appstream.log" 2>&1 ||
    { cat "$out/appstream.log"; echo "FAIL: appstreamcli validate"; fail=1; }
# The installed tree as a software centre reads it: entry, icon and
# description together.
appstreamcli validate-tree --no-net "$root" >"$out/appstream-tree.log" 2>&1 ||
    { cat "$out/appstream-tree.log"; echo "FAIL: appstreamcli validate-tree"; fail=1; }

# The copyright file in Debian's machine-readable form.
copyright=$root/usr/share/doc/zelvora-pro-envio/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$copyright" || { echo "FAIL: the copyright file is not in the machine-readable format"; fail=1; }
grep -q '^Files: \*$' "$copyright" || { echo "FAIL: the copyright file covers no files"; fail=1; }
grep -q '^License: ' "$copyright" || { echo "FAIL: the copyright file names no licence"; fail=1; }

[ $fail -eq 0 ] && echo "PASS: $(basename "$deb")"
exit $fail
