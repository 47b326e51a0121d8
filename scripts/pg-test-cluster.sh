#!/usr/bin/env bash
# The PostgreSQL cluster the server tests run against (the CTest fixture velun_pg, tests/CMakeLists.txt):
# a throwaway cluster (scripts/pg-throwaway.sh) in a folder of the build tree, for one test run.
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

case "$cmd" in
start)
  "$HERE/pg-throwaway.sh" stop "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    # The cluster runs as "nobody", which must reach DIR through every folder above it.
    probe=$(dirname "$dir")
    while [[ "$probe" != / ]]; do
      if ! runuser -u nobody -- test -x "$probe"; then
        echo "pg-test-cluster: $probe is closed to the user 'nobody' that runs the test cluster" \
             "(chmod o+x $probe, or build in a folder others may pass through)" >&2
        exit 1
      fi
      probe=$(dirname "$probe")
    done
  fi
  url=$("$HERE/pg-throwaway.sh" start "$dir")
  echo "PostgreSQL for the tests: $url"
  ;;
run)
  shift 2
  if [[ ! -f "$dir/port" ]]; then
    echo "pg-test-cluster: no PostgreSQL cluster in $dir (the test pg_cluster_start starts it; is the" \
         "Debian package postgresql installed?)" >&2
    exit 1
  fi
  VELUN_TEST_STORE=$("$HERE/pg-throwaway.sh" url "$dir")
  export VELUN_TEST_STORE
  exec "$@"
  ;;
stop)
  "$HERE/pg-throwaway.sh" stop "$dir"
  ;;
*)
  echo "usage: $0 start|run|stop DIR [PROGRAM...]" >&2
  exit 2
  ;;
esac
