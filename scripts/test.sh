#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (and a sanitized build of the unit tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
make --no-print-directory test
