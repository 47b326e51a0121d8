#!/usr/bin/env bash
# Several velun-server instances on one PostgreSQL database, behind HAProxy, all on loopback:
#   - a PostgreSQL cluster in a folder of its own (scripts/pg-throwaway.sh), filled with the demo data
#     and this machine registered for the demo dealer;
#   - three velun-server instances on 127.0.0.1:9101-9103;
#   - haproxy in TCP mode on 127.0.0.1:9090 in front of them, checking each instance with a real call.
# Prints how to point the client at it; Ctrl+C stops everything and removes the folder.
#
#   scripts/cluster.sh                 # VELUN_CLUSTER_INSTANCES=3 VELUN_PORT=9090 VELUN_DEMO_ITEMS=2000
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
PORT="${VELUN_PORT:-9090}"
INSTANCES="${VELUN_CLUSTER_INSTANCES:-3}"
FIRST_INSTANCE_PORT="${VELUN_CLUSTER_FIRST_PORT:-9101}"

"$ROOT/scripts/setup.sh"

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
missing=()
for p in postgresql libqt6sql6-psql haproxy; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "== Eksik paketler kuruluyor: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian starts a system-wide cluster and a haproxy service on installation; this script needs neither.

SERVER="$BUILD/server/velun-server"
CLIENT="$BUILD/app/velun-b2b"
DIR="$(mktemp -d /tmp/velun-cluster.XXXXXX)"
chmod 711 "$DIR" # the database runs as "nobody" when this script runs as root
PIDS=()
cleanup() {
  trap - EXIT INT TERM
  echo
  echo "== Durduruluyor"
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$ROOT/scripts/pg-throwaway.sh" stop "$DIR/pg" || true
  rm -rf "$DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for_port() {
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "127.0.0.1:$1 açılmadı" >&2
  return 1
}

echo "== PostgreSQL başlatılıyor ($DIR/pg)"
URL="$("$ROOT/scripts/pg-throwaway.sh" start "$DIR/pg")"
MACHINE_ID="$("$CLIENT" --machine-id)"
"$SERVER" init --db "$URL"
"$SERVER" demo --db "$URL" --items "${VELUN_DEMO_ITEMS:-2000}" --machine "$MACHINE_ID"

BACKENDS=""
for i in $(seq 1 "$INSTANCES"); do
  port=$((FIRST_INSTANCE_PORT + i - 1))
  "$SERVER" serve --db "$URL" --listen 127.0.0.1 --port "$port" --login-proxy 127.0.0.1 >"$DIR/instance$i.log" 2>&1 &
  PIDS+=($!)
  BACKENDS+="    server velun$i 127.0.0.1:$port check"$'\n'
done
for i in $(seq 1 "$INSTANCES"); do wait_for_port $((FIRST_INSTANCE_PORT + i - 1)); done

# The health check is a real call that reads the store: TeslimVer, answered with {"values": ...}.
PAYLOAD='{"command":"TServerMethods1.TeslimVer","params":[]}'
CHECK_HEX="$(printf '%08x' "${#PAYLOAD}")$(printf '%s' "$PAYLOAD" | od -An -tx1 | tr -d ' \n')"
cat >"$DIR/haproxy.cfg" <<CFG
global
    maxconn 8000

defaults
    mode tcp
    timeout connect 2s
    # A dealer's connection may stay open and silent while a message box waits; the instances close
    # idle ones themselves.
    timeout client 10m
    timeout server 10m
    timeout check 3s
    retries 2
    option redispatch

frontend velun
    bind 127.0.0.1:$PORT
    default_backend instances

backend instances
    balance leastconn
    option tcp-check
    tcp-check connect
    tcp-check send-binary $CHECK_HEX
    tcp-check expect string "values"
    default-server inter 1s fall 2 rise 1
$BACKENDS
CFG
haproxy -c -q -f "$DIR/haproxy.cfg"
haproxy -f "$DIR/haproxy.cfg" -db >"$DIR/haproxy.log" 2>&1 &
PIDS+=($!)
wait_for_port "$PORT"

cat <<TXT

== VELUN B2B: $INSTANCES sunucu, tek PostgreSQL veritabanı, önünde HAProxy
   PostgreSQL:      $URL
   Sunucular:       127.0.0.1:$FIRST_INSTANCE_PORT - 127.0.0.1:$((FIRST_INSTANCE_PORT + INSTANCES - 1))  (günlükler $DIR/instance*.log)
   HAProxy:         127.0.0.1:$PORT  (yapılandırma $DIR/haproxy.cfg)
   İstemciyi bağlamak için:
     VELUN_SERVER_HOST=127.0.0.1 VELUN_SERVER_PORT=$PORT $CLIENT
   Kullanıcı Adı: DEMO, Şifre: 1234 (bu makine $MACHINE_ID kayıtlı)
   Durdurmak için Ctrl+C.

TXT
wait
