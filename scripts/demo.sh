#!/usr/bin/env bash
# Builds Kestrune and starts it with COM1 served by the simulated KD440 drive.
# The demo keeps its preferences in a folder of its own, so the user's settings stay untouched.
# Only the tool and the simulated drive are built; scripts/test.sh builds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --configure-only build
cmake --build build -j"$(nproc)" --target kestrune kd440-sim

demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-demo.XXXXXX")
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$demo_dir"
}
trap cleanup EXIT

mkfifo "$demo_dir/ready"
build/sim/kd440-sim "$demo_dir/COM1" >"$demo_dir/ready" &
sim_pid=$!
read -r line <"$demo_dir/ready"
echo "$line"

mkdir -p "$demo_dir/config/Orvane"
printf '[Ports]\nCOM1=%s\n' "$demo_dir/COM1" >"$demo_dir/config/Orvane/Kestrune.ini"
# Backups of the simulated drive go to the demo's own data folder, too.
XDG_CONFIG_HOME="$demo_dir/config" XDG_DATA_HOME="$demo_dir/data" build/app/kestrune "$@"
