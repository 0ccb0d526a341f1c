#!/usr/bin/env bash
# Runs each fuzz target for a fixed number of inputs and stops at the first
# finding (a crash, a sanitizer report or a broken invariant), printing how to
# reproduce it. `make fuzz` calls it after building the targets.
#
#   scripts/run-fuzzers.sh <build folder> [target ...]
#
#   FUZZ_RUNS   inputs per target; by default each target's own count below,
#               about ten minutes for all five on one free core
#   FUZZ_JOBS   parallel workers per target (default 1; at most 3 on a
#               shared machine)
#
# The seeds under fuzz/corpus/ are only read; what the fuzzer learns is kept
# in <build>/fuzz-work/corpus/ and makes the next run start further on.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: run-fuzzers.sh <build folder> [target ...]}" && pwd)
shift
work=$build/fuzz-work

# name, dictionary, default inputs, options of its own
targets=(
  "fuzz_host_loop protocol 40000 -max_len=20000 -detect_leaks=0"
  "fuzz_event_validator protocol 300000 -max_len=20000"
  "fuzz_bridge_files protocol 40000 -max_len=40000"
  "fuzz_template_document templates 40000 -max_len=20000"
  "fuzz_user_defaults user-defaults 40000 -max_len=20000"
  "fuzz_backup_document backup 40000 -max_len=20000"
)
# The host target keeps its bridge folder from one input to the next, so its
# allocations never balance within an input and leak checks would rerun every
# input; its findings are about behaviour, not leaks.

# Tuned for throughput; a finding is replayed with full reports below.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The targets make their folders under TMPDIR; memory is faster than a disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

selected=("$@")
jobs=${FUZZ_JOBS:-1}
mkdir -p "$work/findings"

for entry in "${targets[@]}"; do
  read -r name dictionary runs options <<< "$entry"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " =~ " $name " ]]; then
    continue
  fi
  runs=${FUZZ_RUNS:-$runs}
  corpus=$work/corpus/$name
  log=$work/$name.log
  mkdir -p "$corpus"
  echo "== $name: $runs inputs"
  arguments=(-runs="$runs" -dict="$root/fuzz/dictionaries/$dictionary.dict"
    -artifact_prefix="$work/findings/$name-" -timeout=30 -rss_limit_mb=4096
    -print_final_stats=1 -print_funcs=0)
  # shellcheck disable=SC2206
  arguments+=($options)
  status=0
  if [ "$jobs" -gt 1 ]; then
    # Each job runs its share; the logs land in the work folder.
    (cd "$work" && "$build/fuzz/$name" "${arguments[@]/-runs=*/-runs=$((runs / jobs))}" \
      -jobs="$jobs" -workers="$jobs" "$corpus" "$root/fuzz/corpus/$name" > "$log" 2>&1) || status=$?
    cat "$work"/fuzz-*.log >> "$log" 2> /dev/null || true
    rm -f "$work"/fuzz-*.log
  else
    "$build/fuzz/$name" "${arguments[@]}" "$corpus" "$root/fuzz/corpus/$name" > "$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ] || grep -q "^==[0-9]*== *ERROR\|broken invariant" "$log"; then
    grep -A40 "broken invariant\|ERROR: \|runtime error" "$log" | head -n 60 || tail -n 40 "$log"
    finding=$(ls -t "$work/findings/$name-"* 2> /dev/null | head -n 1 || true)
    echo
    echo "$name found a fault after $(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#') inputs."
    if [ -n "$finding" ]; then
      echo "Input: $finding"
      echo "Replay with full reports: ASAN_OPTIONS= $build/fuzz/$name $finding"
    fi
    echo "Fix it and keep the input as a test case beside the others under tests/."
    exit 1
  fi
  grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 || true
done
echo "No findings."
