#!/usr/bin/python3
"""Checks every key of the macOS bundle's Info.plist and entitlements file.

usage: plist_test.py HOST_MACOS_DIR
"""
import plistlib
import sys
from pathlib import Path

INFO = {
    "CFBundleIdentifier": "pro.zelvora.envio",
    "CFBundleDisplayName": "Zelvora Pro · Envio",
    "CFBundleName": "Zelvora Pro · Envio",
    "CFBundleExecutable": "Zelvora_Pro_Envio",
    "CFBundleIconFile": "Zelvora_Pro_Envio",
    "CFBundlePackageType": "APPL",
    "CFBundleShortVersionString": "1.0.0",
    "CFBundleVersion": "1",
    "CFBundleInfoDictionaryVersion": "6.0",
    "CFBundleDevelopmentRegion": "en",
    "LSMinimumSystemVersion": "10.15",
    "NSHighResolutionCapable": True,
    "NSPrincipalClass": "NSApplication",
    "NSBonjourServices": ["_zelvorapro._tcp"],
}
ENTITLEMENTS = [
    "com.apple.security.app-sandbox",
    "com.apple.security.network.server",
    "com.apple.security.network.client",
    "com.apple.security.files.user-selected.read-only",
    "com.apple.security.files.bookmarks.app-scope",
]


def main() -> int:
    folder = Path(sys.argv[1])
    failures = []
    info = plistlib.loads((folder / "Info.plist").read_bytes())
    for key, value in INFO.items():
        if info.get(key) != value:
            failures.append(f"Info.plist {key} is {info.get(key)!r}, not {value!r}")
    usage = info.get("NSLocalNetworkUsageDescription")
    if not isinstance(usage, str) or not usage.strip():
        failures.append("Info.plist NSLocalNetworkUsageDescription is missing or empty")
    extra = set(info) - set(INFO) - {"NSLocalNetworkUsageDescription"}
    if extra:
        failures.append(f"Info.plist has unchecked keys {sorted(extra)}")

    # The icon file that the bundle's build makes must be the one named.
    icns = f"{info.get('CFBundleIconFile')}.icns"
    if icns not in (folder / "bundle.cmake").read_text():
        failures.append(f"bundle.cmake does not make {icns}")

    entitlements = plistlib.loads((folder / "Zelvora_Pro_Envio.entitlements").read_bytes())
    for key in ENTITLEMENTS:
        if entitlements.get(key) is not True:
            failures.append(f"entitlement {key} is {entitlements.get(key)!r}, not true")
    extra = set(entitlements) - set(ENTITLEMENTS)
    if extra:
        failures.append(f"unexpected entitlements {sorted(extra)}")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"PASS: {len(INFO) + 1} Info.plist keys, {len(ENTITLEMENTS)} entitlements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
