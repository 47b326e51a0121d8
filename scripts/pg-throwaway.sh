#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder of its own, on a free loopback port, run by an
# unprivileged user (the calling user, or "nobody" when called as root: then the folders above DIR
# must let others through, as /tmp and a build folder do). No system service is used.
#
#   scripts/pg-throwaway.sh start DIR   # creates and starts it; prints the connection URL
#   scripts/pg-throwaway.sh url DIR     # prints the URL of a running cluster
#   scripts/pg-throwaway.sh stop DIR    # stops it and removes DIR
#
# The URL names the database "velun" and the superuser "velun" (trust authentication on loopback).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[[ -n "$cmd" && -n "$dir" ]] || { echo "usage: $0 start|url|stop DIR" >&2; exit 2; }

pgbin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [[ -x "$bin/initdb" ]] || { echo "PostgreSQL is not installed (Debian package postgresql)" >&2; exit 1; }
  echo "$bin"
}

# Runs a command as the cluster's owner.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

case "$cmd" in
start)
  BIN=$(pgbin)
  mkdir -p "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup "$dir"
    as_owner test -w "$dir" || { echo "$dir: the folders above it must be open to 'nobody' (o+x)" >&2; exit 1; }
  fi
  port=$(free_port)
  as_owner "$BIN/initdb" -D "$dir/data" -U velun -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # Sockets in the cluster's own folder; loopback TCP only; settings for tests, not for durability.
  as_owner "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "$port" >"$dir/port"
  as_owner "$BIN/createdb" -h 127.0.0.1 -p "$port" -U velun velun
  echo "postgresql://velun@127.0.0.1:$port/velun"
  ;;
url)
  echo "postgresql://velun@127.0.0.1:$(cat "$dir/port")/velun"
  ;;
stop)
  BIN=$(pgbin)
  if [[ -d "$dir/data" ]]; then
    as_owner "$BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|url|stop DIR" >&2
  exit 2
  ;;
esac
