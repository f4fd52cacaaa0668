#!/usr/bin/env bash
# Installs what is needed, builds the release build and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target Zelvora_Pro_Envio
scripts/dnssd_hint.sh
exec build/release/host/Zelvora_Pro_Envio
