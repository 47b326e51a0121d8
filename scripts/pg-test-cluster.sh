#!/usr/bin/env bash
# The PostgreSQL cluster the server tests run against (the CTest fixture velun_pg, tests/CMakeLists.txt):
# a throwaway cluster (scripts/pg-throwaway.sh) for one test run, in a folder under /tmp that DIR (in
# the build tree) names.
#
#   scripts/pg-test-cluster.sh start DIR          # starts it (a cluster left there by a killed run goes first)
#   scripts/pg-test-cluster.sh run DIR PROGRAM... # runs a test with VELUN_TEST_STORE set to its database
#   scripts/pg-test-cluster.sh stop DIR           # stops it and removes DIR
#
# Without PostgreSQL (Debian package postgresql) "start" fails, and "run" fails for want of a cluster:
# the tests on PostgreSQL fail, they are never skipped.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd=${1:-}
dir=${2:-}
[[ -n "$cmd" && -n "$dir" ]] || { echo "usage: $0 start|run|stop DIR [PROGRAM...]" >&2; exit 2; }

# The cluster itself lives in a folder of its own under /tmp (the user "nobody" that runs it when the
# tests run as root may not pass through the build tree); DIR/where names it.
cluster_of() { cat "$1/where" 2>/dev/null || true; }
stop_cluster() {
  local where
  where=$(cluster_of "$1")
  if [[ -n "$where" ]]; then
    "$HERE/pg-throwaway.sh" stop "$where/pg"
    rm -rf "$where"
  fi
  rm -rf "$1"
}

case "$cmd" in
start)
  # A cluster left there by a killed run goes first.
  stop_cluster "$dir"
  mkdir -p "$dir"
  where=$(mktemp -d /tmp/velun-test-pg.XXXXXX)
  chmod 711 "$where"
  echo "$where" >"$dir/where"
  url=$("$HERE/pg-throwaway.sh" start "$where/pg")
  echo "PostgreSQL for the tests: $url"
  ;;
run)
  shift 2
  where=$(cluster_of "$dir")
  if [[ -z "$where" || ! -f "$where/pg/port" ]]; then
    echo "pg-test-cluster: no PostgreSQL cluster for $dir (the test pg_cluster_start starts it; is the" \
         "Debian package postgresql installed?)" >&2
    exit 1
  fi
  VELUN_TEST_STORE=$("$HERE/pg-throwaway.sh" url "$where/pg")
  export VELUN_TEST_STORE
  exec "$@"
  ;;
stop)
  stop_cluster "$dir"
  ;;
*)
  echo "usage: $0 start|run|stop DIR [PROGRAM...]" >&2
  exit 2
  ;;
esac
