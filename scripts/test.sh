#!/usr/bin/env bash
# Sets up a fresh Debian machine (packages, build) and runs every test.
# Usage: scripts/test.sh [--ci]
#   --ci  what CI (.ci/run) adds: warnings as errors in every build, the clang-format check of the
#         changed lines (scripts/check-format.sh), and a second build with AddressSanitizer and
#         UndefinedBehaviorSanitizer (build-asan/, scripts/test-sanitizers.sh) that runs every test
#         again. Prints the time of each stage.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
ci=0
if [[ "${1:-}" == "--ci" ]]; then ci=1; fi

timings=()
stage() {
  local name="$1" start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  timings+=("$(printf '%-26s %4d s' "$name" $((SECONDS - start)))$( ((rc == 0)) || echo "  FAILED")")
  return "$rc"
}
report() {
  if ((ci)); then
    echo "== Stages"
    printf '   %s\n' "${timings[@]}"
    printf '   %-26s %4d s\n' total "$SECONDS"
  fi
}
trap report EXIT

if ((ci)); then
  stage "setup and build" "$ROOT/scripts/setup.sh" --tests --ci
  # A format fault fails the run at its end; the tests still run.
  format=0
  stage "format check" "$ROOT/scripts/check-format.sh" || format=1
else
  "$ROOT/scripts/setup.sh" --tests
fi
export QT_QPA_PLATFORM=offscreen
stage "tests" ctest --test-dir "$BUILD" --output-on-failure -j 2
if ((ci)); then
  stage "sanitizer build, tests" "$ROOT/scripts/test-sanitizers.sh"
  exit "$format"
fi
