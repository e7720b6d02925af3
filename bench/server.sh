#!/usr/bin/env bash
# The main window on a catalogue of a PostgreSQL server on this machine, beside the same
# catalogue in a folder; and `tekavo copy` folder -> server. Run by ./bench.sh --server.
#   bench/server.sh N     (the folder catalogue build/benchdata/cN must exist)
# A private server is made in a temporary folder (as "nobody" when run by root), used
# through its Unix socket, and stopped and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:?the number of items}"
FOLDER="build/benchdata/c$N"
BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PGDIR=$(mktemp -d /tmp/tekavo-benchpg-XXXXXX)
AS=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$PGDIR"
  AS=(runuser -u nobody --)
fi
cleanup() {
  "${AS[@]}" "$BIN/pg_ctl" -D "$PGDIR/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$PGDIR"
}
trap cleanup EXIT
"${AS[@]}" "$BIN/initdb" -D "$PGDIR/data" -U tekavo -E UTF8 --locale=C.UTF-8 --locale-provider=icu \
  --icu-locale=hu-HU --auth-local=trust >/dev/null
"${AS[@]}" "$BIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/log" -w \
  -o "-k $PGDIR -c listen_addresses='' -p 5499" start >/dev/null
ADDR="postgresql://tekavo@:5499/katalogus?host=$PGDIR"
times=()
for i in 1 2 3; do
  "${AS[@]}" "$BIN/psql" -q -h "$PGDIR" -p 5499 -U tekavo -d postgres \
    -c "DROP DATABASE IF EXISTS katalogus" -c "CREATE DATABASE katalogus" >/dev/null
  s=$(date +%s.%N)
  build/bin/tekavo copy --from "$FOLDER" --to "$ADDR" >/dev/null
  e=$(date +%s.%N)
  times+=("$(awk "BEGIN{printf \"%.2f\", $e - $s}")")
done
printf 'copy_folder_to_server_s: %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)"
"${AS[@]}" "$BIN/psql" -q -h "$PGDIR" -p 5499 -U tekavo -d katalogus -c "VACUUM ANALYZE" >/dev/null
echo "== main window, $N items, server =="
build/bin/bench_gui --db "$ADDR" --runs "${RUNS:-7}"
echo "== main window, $N items, folder =="
build/bin/bench_gui --db "$FOLDER" --runs "${RUNS:-7}"
