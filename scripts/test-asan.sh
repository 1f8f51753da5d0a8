#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (preset "asan", folder build/asan) and runs the whole suite under them.
# Any sanitizer report fails the run, also one from a child process whose
# exit status a test does not look at: every report is written to a file in
# build/asan/sanitizer-reports, and a run that leaves one there fails.
# Usage: scripts/test-asan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan
cmake --build --preset asan
REPORTS=build/asan/sanitizer-reports
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
status=0
ctest --preset asan || status=$?
if compgen -G "$REPORTS/report*" >/dev/null; then
  echo "[asan] sanitizer reports:"
  for f in "$REPORTS"/report*; do
    echo "==== $f"
    head -c 20000 "$f"
  done
  status=1
fi
exit "$status"
