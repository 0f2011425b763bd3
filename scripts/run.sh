#!/usr/bin/env bash
# Installs what is missing, builds, and starts the magazine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
make --no-print-directory run
