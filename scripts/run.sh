#!/usr/bin/env bash
# Sets up a fresh machine (missing Debian packages), builds the program and
# starts it. Extra arguments go to the program (Qt options such as -platform).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev --target davo
exec ./build/dev/davo "$@"
