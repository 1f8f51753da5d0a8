#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: only what is missing is installed. Needs root (or sudo) for apt-get.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  poppler-utils                # pdftotext: the A4 printing tests read their PDF back
  libsqlite3-dev sqlite3 libssl-dev libzip-dev libxlsxwriter-dev libzint-dev
  libcups2-dev cups
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-core fonts-noto-color-emoji fonts-dejavu-core
  xvfb xauth
  g++-mingw-w64-x86-64-posix   # scripts/check-windows.sh
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "[setup] all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "[setup] installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
