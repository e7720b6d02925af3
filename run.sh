#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests and benchmarks: test.sh
# builds those), and starts the catalogue on its default database.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh Tov_Tekavo Tov_Tekavo_Upd tekavo tekavo_hu
if [ -x build/bin/Tov_Tekavo ]; then
  exec build/bin/Tov_Tekavo "$@"
fi
echo "A katalógus program ablaka még nem készült el: nincs mit elindítani."
echo "Built: build/bin/tekavo (command-line companion), e.g. build/bin/tekavo init"
