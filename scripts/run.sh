#!/usr/bin/env bash
# Installs what building and running need (the run set of install-deps.sh),
# builds the release build and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target Zelvora_Pro_Envio
scripts/dnssd_hint.sh
exec build/release/host/Zelvora_Pro_Envio
