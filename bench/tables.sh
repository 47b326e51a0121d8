#!/usr/bin/env bash
# The table path (store -> server -> loopback -> client dataset) beside a libpq client fetching the
# same rows from PostgreSQL, on a throwaway PostgreSQL cluster that goes at the end.
#
#   bench/tables.sh [ROWS...]      # defaults: 1000 10000 100000
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
if (($# == 0)); then set -- 1000 10000 100000; fi

where="$(mktemp -d /tmp/velun-bench-pg.XXXXXX)"
chmod 711 "$where"
trap '"$ROOT/scripts/pg-throwaway.sh" stop "$where/pg" || true; rm -rf "$where"' EXIT
url=$("$ROOT/scripts/pg-throwaway.sh" start "$where/pg")
"$BUILD/bench/bench_tables" --pg "$url" "$@"
