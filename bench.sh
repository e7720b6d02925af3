#!/usr/bin/env bash
# Builds, makes the synthetic catalogues once (build/benchdata/) and reports medians.
#   ./bench.sh                 every benchmark, on 10,000 and 100,000 items
#   ./bench.sh --items N       the store and the main window on a catalogue of N items
#   ./bench.sh --server [N]    the main window on a server's catalogue beside the folder's
#                              (N items, 100000 by default), and `tekavo copy` to the server
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--server" ]; then
  N="${2:-100000}"
  ./scripts/setup.sh
  export QT_QPA_PLATFORM=offscreen
  mkdir -p build/benchdata
  if [ ! -f "build/benchdata/c$N/tekavo.db" ] || [ ! -f "build/benchdata/c$N.generator-2" ]; then
    rm -rf "build/benchdata/c$N"
    build/bin/tekavo_gen --db "build/benchdata/c$N" --items "$N" --seed 42
    touch "build/benchdata/c$N.generator-2"
  fi
  exec bench/server.sh "$N"
fi
ITEMS=""
if [ "${1:-}" = "--items" ]; then
  ITEMS="${2:?--items needs a number}"
  case "$ITEMS" in '' | *[!0-9]*) echo "--items needs a number" >&2; exit 2 ;; esac
fi
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
mkdir -p build/benchdata
make_catalogue() {
  local n=$1
  # Made again when the generator has changed since (the marker beside it names its version).
  if [ ! -f "build/benchdata/c$n/tekavo.db" ] || [ ! -f "build/benchdata/c$n.generator-2" ]; then
    rm -rf "build/benchdata/c$n" "build/benchdata/px$n"
    build/bin/tekavo_gen --db "build/benchdata/c$n" --items "$n" --seed 42
    touch "build/benchdata/c$n.generator-2"
  fi
}
if [ -n "$ITEMS" ]; then
  make_catalogue "$ITEMS"
  echo "== $ITEMS items =="
  build/bin/bench_store --db "build/benchdata/c$ITEMS" --runs "${RUNS:-9}"
  echo "== main window, $ITEMS items =="
  build/bin/bench_gui --db "build/benchdata/c$ITEMS" --runs "${RUNS:-7}"
  exit 0
fi
for n in 10000 100000; do make_catalogue "$n"; done
for n in 10000 100000; do
  echo "== $n items =="
  build/bin/bench_store --db "build/benchdata/c$n" --runs "${RUNS:-9}"
done
echo "== maintenance, 100000 items (on copies) =="
build/bin/bench_maint --db build/benchdata/c100000 --runs "${MAINT_RUNS:-3}"
echo "== Paradox catalogue import and upgrade, 100000 items =="
# The Paradox folder (old shape) is written once from the generated catalogue and kept.
build/bin/bench_paradox --db build/benchdata/c100000 --px build/benchdata/px100000 --runs "${PARADOX_RUNS:-5}"
echo "== main window, 100000 items =="
build/bin/bench_gui --db build/benchdata/c100000 --runs "${RUNS:-7}"
echo "== item editors, 100000 items (on a copy) =="
build/bin/bench_editors --db build/benchdata/c100000 --runs "${RUNS:-7}"
echo "== lookup pickers, 100000 items =="
build/bin/bench_master --db build/benchdata/c100000 --runs "${RUNS:-7}"
echo "== content list and backup, 100000 items =="
# zip is needed only here, for the comparison.
if ! command -v zip >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends zip
fi
build/bin/bench_windows --db build/benchdata/c100000 --runs "${WINDOWS_RUNS:-5}"
echo "== printed lists, 10000 items (every report) =="
build/bin/bench_reports --db build/benchdata/c10000 --runs "${RUNS:-3}" --all
echo "== printed lists, 100000 items =="
build/bin/bench_reports --db build/benchdata/c100000 --runs "${RUNS:-3}"
echo "== exports, 100000 items =="
build/bin/bench_export --db build/benchdata/c100000 --runs "${EXPORT_RUNS:-5}"
echo "== import, 100000 items from delimited text; 1000 ISBNs from a local server =="
build/bin/bench_import --db build/benchdata/c100000 --runs "${IMPORT_RUNS:-3}"
