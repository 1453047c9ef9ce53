#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once for a bounded time, starting from its seed
# corpus, and prints the executions of each. Inputs the fuzzer finds go to the build folder, not
# into the repository's corpus; a crash leaves its input in BUILD_DIR/fuzz-artifacts/.
#   tests/fuzz/run_fuzzers.sh [BUILD_DIR] [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build-fuzz}
seconds=${2:-30}
targets=(config_file numeric_text link_reply trace_decoding)
mkdir -p "$build_dir/fuzz-artifacts"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build_dir/fuzz-work/$t"
  "$build_dir/tests/fuzz/fuzz_$t" "$build_dir/fuzz-work/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build_dir/fuzz-artifacts/$t-" >"$build_dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/fuzz-$t.log")
    echo "fuzz $t: ${runs:-?} executions in ${seconds} s, no findings"
  else
    status=1
    echo "fuzz $t: FAILED, see $build_dir/fuzz-$t.log"
    grep -E "ERROR|check failed|SUMMARY|Test unit written" "$build_dir/fuzz-$t.log" | head -5
  fi
done
exit $status
