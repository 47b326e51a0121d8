#!/usr/bin/env bash
# Makes the Linux installer of the client, "VelunSetup.exe" (the name the client downloads): a POSIX sh
# script with a gzip'ed tar of the program appended. The client starts it as "sh VelunSetup.exe --silent".
#
# Usage: scripts/make-installer.sh OUTPUT [PROGRAM]
#   PROGRAM  the client to pack (default: build/app/velun-b2b). Qt and the other shared libraries
#            come from the distribution's packages, as for a build from source.
#
# The installer: sh VelunSetup.exe [--silent | /silent] [--prefix=DIR]
#   installs into DIR (default ~/.local/opt/velun) replacing the program there, links ~/.local/bin/velun-b2b;
#   without --silent it asks first; with --silent it asks nothing and starts the new program afterwards
#   (not when VELUN_INSTALL_NO_START is set: the demo, whose installer holds the same version).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUTPUT="${1:?usage: make-installer.sh OUTPUT [PROGRAM]}"
PROGRAM="${2:-$ROOT/build/app/velun-b2b}"
[[ -x "$PROGRAM" ]] || { echo "no program at $PROGRAM" >&2; exit 1; }

STAGE="$(mktemp -d)"
trap 'rm -rf "$STAGE"' EXIT
install -m 755 "$PROGRAM" "$STAGE/velun-b2b"

cat >"$OUTPUT" <<'SCRIPT'
#!/bin/sh
# VELUN B2B Programı kurulumu. Kullanım: sh VelunSetup.exe [--silent | /silent] [--prefix=KLASÖR]
set -eu
silent=0
prefix="${HOME}/.local/opt/velun"
for arg in "$@"; do
  case "$arg" in
    --silent|/silent) silent=1 ;;
    --prefix=*) prefix="${arg#--prefix=}" ;;
    *) echo "bilinmeyen seçenek: $arg" >&2; exit 2 ;;
  esac
done
if [ "$silent" = 0 ]; then
  printf 'VELUN B2B Programı %s klasörüne kurulsun mu? [E/h] ' "$prefix"
  read -r answer || answer=h
  case "$answer" in h*|H*|n*|N*) exit 1 ;; esac
fi
line=$(awk '/^__VELUN_PAYLOAD__$/ { print NR + 1; exit }' "$0")
mkdir -p "$(dirname "$prefix")"
new=$(mktemp -d "$prefix.new.XXXXXX")
# A damaged or cut download leaves the installed program as it was and no half-unpacked copy.
trap 'rm -rf "$new"' EXIT
tail -n +"$line" "$0" | tar -xzf - -C "$new"
chmod 755 "$new"
rm -rf "$prefix.old"
if [ -e "$prefix" ]; then mv "$prefix" "$prefix.old"; fi
mv "$new" "$prefix"
rm -rf "$prefix.old"
mkdir -p "$HOME/.local/bin"
ln -sf "$prefix/velun-b2b" "$HOME/.local/bin/velun-b2b"
if [ "$silent" = 1 ] && [ -z "${VELUN_INSTALL_NO_START:-}" ]; then
  nohup "$prefix/velun-b2b" >/dev/null 2>&1 &
fi
exit 0
__VELUN_PAYLOAD__
SCRIPT
tar -czf - -C "$STAGE" . >>"$OUTPUT"
echo "$OUTPUT"
