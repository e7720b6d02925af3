#!/usr/bin/env bash
# Builds, makes the synthetic catalogues once (bench/data/) and reports medians.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
mkdir -p build/benchdata
for n in 10000 100000; do
  if [ ! -f "build/benchdata/c$n/tekavo.db" ]; then
    rm -rf "build/benchdata/c$n"
    build/bin/tekavo_gen --db "build/benchdata/c$n" --items "$n" --seed 42
  fi
done
for n in 10000 100000; do
  echo "== $n items =="
  build/bin/bench_store --db "build/benchdata/c$n" --runs "${RUNS:-9}"
done
echo "== maintenance, 100000 items (on copies) =="
build/bin/bench_maint --db build/benchdata/c100000 --runs "${MAINT_RUNS:-3}"
echo "== main window, 100000 items =="
build/bin/bench_gui --db build/benchdata/c100000 --runs "${RUNS:-7}"
echo "== exports, 100000 items =="
build/bin/bench_export --db build/benchdata/c100000 --runs "${EXPORT_RUNS:-5}"
