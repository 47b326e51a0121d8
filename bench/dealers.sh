#!/usr/bin/env bash
# The dealer-load comparison in one run, side by side on this machine:
#   - pgbench -S (select-only) on a throwaway PostgreSQL cluster, for 16, 64 and 256 clients;
#   - bench_dealers (search, basket, login; kept connections and one per call; 16/64/256 clients; each
#     run again with 1,000 idle connections open) against
#       one velun-server on the SQLite store,
#       one velun-server on PostgreSQL (the same store, moved there with `velun-server copy`),
#       three velun-server instances on that PostgreSQL database behind haproxy.
# Everything runs on loopback in a temporary folder that goes at the end.
#
#   bench/dealers.sh [ITEMS] [SECONDS]     # defaults: 20000 items, 5 seconds a run
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
ITEMS="${1:-20000}"
SECONDS_PER_RUN="${2:-5}"
CLIENTS="${VELUN_BENCH_CLIENTS:-16,64,256}"
IDLE="${VELUN_BENCH_IDLE:-1000}"
SERVER="$BUILD/server/velun-server"
BENCH="$BUILD/bench/bench_dealers"
MACHINE=BENCH-DEALERS-PC
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)

DIR="$(mktemp -d /tmp/velun-bench.XXXXXX)"
chmod 711 "$DIR"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$ROOT/scripts/pg-throwaway.sh" stop "$DIR/pg" || true
  rm -rf "$DIR"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for_port() {
  for _ in $(seq 1 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "127.0.0.1:$1 did not open" >&2
  return 1
}
serve() { # serve STORE PORT
  "$SERVER" serve --db "$1" --listen 127.0.0.1 --port "$2" --max-connections 5000 >"$DIR/serve-$2.log" 2>&1 &
  PIDS+=($!)
  wait_for_port "$2"
}
stop_servers() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  PIDS=()
}
dealers() { # dealers PORT
  "$BENCH" --host 127.0.0.1 --port "$1" --machine "$MACHINE" --clients "$CLIENTS" --seconds "$SECONDS_PER_RUN" --idle "$IDLE"
}

echo "== machine: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'); $ITEMS items, $SECONDS_PER_RUN s a run"
echo "== the SQLite store"
"$SERVER" init --db "$DIR/store.db" >/dev/null
"$SERVER" demo --db "$DIR/store.db" --items "$ITEMS" --machine "$MACHINE" >/dev/null

echo "== PostgreSQL, the same store copied into it"
URL="$("$ROOT/scripts/pg-throwaway.sh" start "$DIR/pg")"
"$SERVER" copy --from "$DIR/store.db" --to "$URL" | tail -n1
PGPORT_NO="$(cat "$DIR/pg/port")"
as_owner() { if [[ $(id -u) -eq 0 ]]; then runuser -u nobody -- "$@"; else "$@"; fi; }

echo
echo "== pgbench -S (select-only), the same cluster, database pgbench (scale 10)"
as_owner "$PGBIN/createdb" -h 127.0.0.1 -p "$PGPORT_NO" -U velun pgbench
as_owner "$PGBIN/pgbench" -h 127.0.0.1 -p "$PGPORT_NO" -U velun -i -s 10 -q pgbench >/dev/null 2>&1
for c in ${CLIENTS//,/ }; do
  tps=$(as_owner "$PGBIN/pgbench" -h 127.0.0.1 -p "$PGPORT_NO" -U velun -S -n -c "$c" -j 2 -T "$SECONDS_PER_RUN" pgbench 2>/dev/null \
        | awk '/^tps/ {print $3; exit}')
  lat=$(as_owner "$PGBIN/pgbench" -h 127.0.0.1 -p "$PGPORT_NO" -U velun -S -n -c "$c" -j 2 -T 2 pgbench 2>/dev/null \
        | awk '/latency average/ {print $4; exit}')
  echo "pgbench -S -c $c: $tps transactions/s (average latency $lat ms)"
done

echo
echo "== one velun-server, SQLite"
port=$(free_port); serve "$DIR/store.db" "$port"; dealers "$port"; stop_servers

echo
echo "== one velun-server, PostgreSQL"
port=$(free_port); serve "$URL" "$port"; dealers "$port"; stop_servers

echo
echo "== three velun-server instances on PostgreSQL behind haproxy"
BACKENDS=""
for i in 1 2 3; do
  p=$(free_port); serve "$URL" "$p"
  BACKENDS+="    server velun$i 127.0.0.1:$p check"$'\n'
done
front=$(free_port)
cat >"$DIR/haproxy.cfg" <<CFG
global
    maxconn 8000
defaults
    mode tcp
    timeout connect 2s
    timeout client 10m
    timeout server 10m
frontend velun
    bind 127.0.0.1:$front
    default_backend instances
backend instances
    balance leastconn
$BACKENDS
CFG
haproxy -f "$DIR/haproxy.cfg" -db -q >"$DIR/haproxy.log" 2>&1 &
PIDS+=($!)
wait_for_port "$front"
dealers "$front"
