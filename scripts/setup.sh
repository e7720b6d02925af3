#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds incrementally into build/: the targets named as
# arguments, or everything (tests and benchmarks too) when none is named.
# With --sanitize first, the build goes to build-asan/ instead: every program and
# test with AddressSanitizer and UndefinedBehaviorSanitizer, without the benchmarks,
# lightly optimised and with little debug information (line numbers for the reports).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-tools-dev libqscintilla2-qt6-dev
  libzip-dev zipcmp zipmerge ziptool libxlsxwriter-dev libicu-dev libsqlite3-dev sqlite3
  pxlib-dev xvfb xauth imagemagick poppler-utils fonts-liberation2 fontconfig unzip
  qt6-translations-l10n openbox libpq-dev postgresql-15)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

dir=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir=build-asan
  config=(-DTEKAVO_SANITIZE=ON -DTEKAVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
          "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")
fi
if [ ! -f "$dir/build.ninja" ]; then
  # A compiler cache, when the machine has one, makes rebuilds in several
  # checkouts of the tree cheap; the build does not depend on it.
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$dir" -G Ninja "${config[@]}" "${launcher[@]}"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
