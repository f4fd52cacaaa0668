#!/usr/bin/env bash
# Builds the .deb with cpack and checks what it installs and depends on: the
# executable, the menu entry, the icon, the software-centre description, the
# manual page, the changelog and the copyright file, all named after one
# application id, each file valid for the tools that desktops use to read it,
# and the whole package clean for lintian.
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
    "$metainfo" ./usr/share/doc/zelvora-pro-envio/copyright \
    ./usr/share/doc/zelvora-pro-envio/changelog.gz ./usr/share/man/man1/Zelvora_Pro_Envio.1.gz; do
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
# WM_CLASS is the executable's name), and the keys a desktop shows: in
# Portuguese by default, as the window speaks, in English under [en].
entry=$root/$desktop
while IFS= read -r line; do
    grep -qxF "$line" "$entry" || { echo "FAIL: the menu entry lacks '$line'"; fail=1; }
done <<'LINES'
Exec=Zelvora_Pro_Envio
Icon=io.github.zelvora.Envio
StartupWMClass=Zelvora_Pro_Envio
Name=Zelvora Pro · Envio
Name[en]=Zelvora Pro · Envio
Name[pt_BR]=Zelvora Pro · Envio
GenericName=Envio de arquivos
GenericName[en]=File Sender
GenericName[pt_BR]=Envio de arquivos
Comment=Envie arquivos para o aplicativo Zelvora Pro no celular Android pela rede local
Comment[en]=Send files to the Zelvora Pro app on an Android phone over the local network
Comment[pt_BR]=Envie arquivos para o aplicativo Zelvora Pro no celular Android pela rede local
Keywords=enviar;transferir;arquivos;Android;celular;rede;
Keywords[en]=send;transfer;files;Android;phone;network;
Keywords[pt_BR]=enviar;transferir;arquivos;Android;celular;rede;
LINES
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
# Portuguese by default, English under xml:lang="en", and a release entry
# for the package's own version.
while IFS= read -r line; do
    grep -qF "$line" "$meta" || { echo "FAIL: the metainfo lacks '$line'"; fail=1; }
done <<'LINES'
<summary>Envie arquivos para o aplicativo Zelvora Pro no celular Android</summary>
<summary xml:lang="en">Send files to the Zelvora Pro app on an Android phone</summary>
<summary xml:lang="pt_BR">Envie arquivos para o aplicativo Zelvora Pro no celular Android</summary>
<name xml:lang="en">Zelvora Pro · Envio</name>
<release version="1.0.0" date="2026-12-20">
LINES
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.0 ] ||
    { echo "FAIL: the package is not version 1.0.0, as its release entry"; fail=1; }
# Pedantic, with one hint allowed: "cid-contains-uppercase-letter". The id
# is the desktop id and the icon's name that the window gives the desktop,
# reverse-DNS with its last part capitalised as desktop ids commonly are;
# AppStream only discourages that, and renaming it would rename the menu
# entry too.
appstreamcli validate --pedantic --no-net "$meta" >"$out/appstream.log" 2>&1 ||
    { cat "$out/appstream.log"; echo "FAIL: appstreamcli validate"; fail=1; }
issues=$(grep -E '^[EWIP]: ' "$out/appstream.log" |
    grep -vxF "P: $id:3: cid-contains-uppercase-letter $id" || true)
[ -z "$issues" ] || { echo "FAIL: appstreamcli validate --pedantic: $issues"; fail=1; }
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

# Debian's own checks of the package (control fields, description,
# changelog, copyright, stripped binary, manual page). Any error or warning
# fails; an override would have to be shipped in the package with its
# reason, and none is needed.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 ||
        { cat "$out/lintian.log"; echo "FAIL: lintian"; fail=1; }
else
    echo "FAIL: lintian is not installed (scripts/install-deps.sh test installs it)"
    fail=1
fi

[ $fail -eq 0 ] && echo "PASS: $(basename "$deb")"
exit $fail
