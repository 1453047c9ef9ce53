#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks for building Kestrune, then configures and builds it.
#   scripts/setup.sh [--configure-only] [BUILD_DIR] [extra cmake arguments...]
# With --configure-only it stops after the configure step; the caller builds what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
configure_only=false
if [ "${1:-}" = "--configure-only" ]; then
  configure_only=true
  shift
fi

packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
  clang-format libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev libfftw3-dev locales clang
  dpkg-dev desktop-file-utils man-db groff-base)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
$configure_only || cmake --build "$build_dir" -j"$(nproc)"
