#!/usr/bin/env bash
# Runs every benchmark program that the build produced.
set -euo pipefail
build=${1:-build}
status=0
for b in $(find "$build/bench" -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
  echo "== $b"
  "$b" || status=1
done
# The real app idle on each screen, on a private display (a minute each).
echo "== bench/app/idle_cpu.py"
python3 "$(dirname "$0")/../bench/app/idle_cpu.py" --program "$build/bin/Quellmarch" || status=1
exit $status
