#!/usr/bin/env bash
# The Linux installer that scripts/make-installer.sh makes and the self-update starts as
# "sh VelunSetup.exe --silent": run for real in a throwaway home with a stand-in program.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "PASS: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}

# A stand-in client of a given version that notes, when started, which version ran.
program() {
  mkdir -p "$T/src"
  printf '#!/bin/sh\necho %s >>"%s/started"\n' "$1" "$T" >"$T/src/velun-b2b-$1"
  chmod 755 "$T/src/velun-b2b-$1"
  "$ROOT/scripts/make-installer.sh" "$T/VelunSetup-$1.exe" "$T/src/velun-b2b-$1" >/dev/null
}
program 13
program 14

export HOME="$T/home"
mkdir -p "$HOME"
PREFIX="$HOME/.local/opt/velun"
installed_version() { sed -n 's/^echo \([0-9]*\) .*/\1/p' "$PREFIX/velun-b2b" 2>/dev/null; }
leftovers() { find "$HOME/.local/opt" -maxdepth 1 -name 'velun.*' | wc -l; }
wait_started() { # the silent install starts the program in the background
  for _ in $(seq 100); do [[ -s "$T/started" ]] && return 0; sleep 0.05; done
  return 1
}

# Asked, answered "h": nothing installed.
echo h | sh "$T/VelunSetup-13.exe" >/dev/null
check "answer h installs nothing (exit 1)" test "$?" -eq 1 -a ! -e "$PREFIX"

# An option it does not know: usage error, nothing installed.
sh "$T/VelunSetup-13.exe" --sessiz >/dev/null 2>&1
check "unknown option exits 2" test "$?" -eq 2 -a ! -e "$PREFIX"

# /silent as the client of Windows spells it, with the demo's no-start switch.
VELUN_INSTALL_NO_START=1 sh "$T/VelunSetup-13.exe" /silent
check "/silent installs" test "$?" -eq 0 -a "$(installed_version)" = 13
check "the link in ~/.local/bin names the program" test "$(readlink "$HOME/.local/bin/velun-b2b")" = "$PREFIX/velun-b2b"
check "VELUN_INSTALL_NO_START starts nothing" test ! -e "$T/started"

# The update: --silent replaces the installed program and starts the new one.
sh "$T/VelunSetup-14.exe" --silent
check "--silent replaces the program" test "$?" -eq 0 -a "$(installed_version)" = 14
check "--silent starts the new program" wait_started
check "the new program is the one started" test "$(cat "$T/started" 2>/dev/null)" = 14
check "no half-made or old copy left" test "$(leftovers)" -eq 0

# A download cut short: the installed program stays as it was, nothing half-unpacked is left.
size=$(stat -c %s "$T/VelunSetup-13.exe")
head -c $((size - 200)) "$T/VelunSetup-13.exe" >"$T/cut.exe"
VELUN_INSTALL_NO_START=1 sh "$T/cut.exe" --silent >/dev/null 2>&1
check "a cut installer fails" test "$?" -ne 0
check "a cut installer keeps the installed program" test "$(installed_version)" = 14
check "a cut installer leaves no half-unpacked copy" test "$(leftovers)" -eq 0

# --prefix=DIR installs elsewhere.
VELUN_INSTALL_NO_START=1 sh "$T/VelunSetup-13.exe" --silent --prefix="$T/elsewhere/velun"
check "--prefix=DIR installs there" test -x "$T/elsewhere/velun/velun-b2b"

exit $((failures > 0))
