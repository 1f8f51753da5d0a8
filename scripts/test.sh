#!/usr/bin/env bash
# Sets up a fresh machine (missing Debian packages), builds everything and
# runs every test. Usage: scripts/test.sh [preset]   (preset: dev or ci)
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-dev}"
bash scripts/setup.sh
cmake --preset "$PRESET"
cmake --build --preset "$PRESET"
ctest --preset "$PRESET"
