#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, into
# build-asan/ and runs every test there. Needs what scripts/setup.sh --tests installs.
# Usage: scripts/test-sanitizers.sh      (VELUN_ASAN_BUILD_DIR overrides the folder)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_ASAN_BUILD_DIR:-$ROOT/build-asan}"

# Debug keeps Qt's and our own assertions on; -O1 keeps the suite quick under the sanitizers, and -g1
# (line tables) gives the reports their files and lines for a third less compile time than -g.
echo "== Sanitizer build ($BUILD)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
  -DVELUN_SANITIZE=ON -DVELUN_WERROR=ON >/dev/null
start=$SECONDS
cmake --build "$BUILD" -j "$(nproc)"
echo "== Sanitizer build: $((SECONDS - start)) s"
start=$SECONDS

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
rc=0
echo "== Every test under AddressSanitizer and UndefinedBehaviorSanitizer"
# Reports: fontconfig's caches, kept for good under pango and cairo (see the suppression file).
LSAN_OPTIONS="suppressions=$ROOT/tests/tools/lsan-fonts.supp:print_suppressions=0" \
  ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" -E '^tst_utils$' || rc=1
# tst_utils lets an exception through Qt's event delivery on purpose; Qt leaks the events of the
# frames it unwinds (see the suppression file). Matching them needs whole allocation stacks, which
# the slow unwinder gives at several times the cost, so only this test runs with it. Its demo server
# draws pictures with pango too, so fontconfig's caches are suppressed as for every other test
# (LeakSanitizer takes one suppression file: the two are joined).
cat "$ROOT/tests/tools/lsan-fonts.supp" "$ROOT/tests/tools/lsan-qt-exceptions.supp" >"$BUILD/lsan-tst_utils.supp"
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" \
LSAN_OPTIONS="suppressions=$BUILD/lsan-tst_utils.supp:print_suppressions=0" \
  ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -R '^tst_utils$' || rc=1
echo "== Tests under the sanitizers: $((SECONDS - start)) s"
exit "$rc"
