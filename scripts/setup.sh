#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and builds.
# Usage: scripts/setup.sh [--tests] [--ci]
#   --tests  adds what the test suite needs
#   --ci     adds what CI needs besides (clang-format) and builds with warnings as errors
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
tests=0
ci=0
for arg in "$@"; do
  case "$arg" in
    --tests) tests=1 ;;
    --ci) ci=1 ;;
    *) echo "unknown option $arg" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  rapidjson-dev libsimdjson-dev
  sqlite3 fonts-dejavu-core
  python3  # the build generates the server method code from protocol/servermethods.txt
  qt6-translations-l10n
  # The server renders reports as PDF documents with pango and cairo (fonts: fonts-dejavu-core).
  libpango1.0-dev libcairo2-dev libpangocairo-1.0-0 libcairo2
  # The demo data's notice pictures are written as JPEG by libjpeg, its banner as GIF by giflib.
  libjpeg-dev libgif-dev
  # The server delivers the outgoing mails to the distributor's relay over SMTP with libcurl; the demo
  # and the mail tests deliver them to a local SMTP sink (scripts/smtpsink.py, Debian's python3).
  libcurl4-openssl-dev python3-aiosmtpd
  # The server signs the client's installer and the client checks the signature (Ed25519).
  libsodium-dev
  # bench_tables compares the table path with a libpq client reading the same rows.
  libpq-dev
)
if ((tests)); then
  # Independent readers for the spreadsheet export tests.
  PACKAGES+=(xvfb xauth python3 python3-xlrd libreoffice-calc-nogui)
  # The tests run where the users are: a Turkish desktop.
  PACKAGES+=(locales)
  # The server tests run on PostgreSQL too: a throwaway cluster per test run (scripts/pg-test-cluster.sh),
  # started from the binaries of the package (pg_trgm comes with them); no system service is used.
  PACKAGES+=(postgresql)
  # Several server instances behind haproxy, one of them killed and restarted (tst_cluster).
  PACKAGES+=(haproxy)
  # The reports are read back with pdftotext and pdffonts (tst_reports_server).
  PACKAGES+=(poppler-utils)
fi
if ((ci)); then
  PACKAGES+=(git clang-format-14)
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "== Eksik paketler kuruluyor: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((tests)); then
  for loc in tr_TR en_US; do
    if ! locale -a 2>/dev/null | grep -qix "${loc}.utf8"; then
      echo "== ${loc}.UTF-8 yerel ayarı oluşturuluyor"
      $SUDO sed -i "s/^# *${loc}.UTF-8 UTF-8/${loc}.UTF-8 UTF-8/" /etc/locale.gen
      grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
      $SUDO locale-gen >/dev/null
    fi
  done
fi

echo "== Derleniyor ($BUILD)"
WERROR=()
if ((ci)); then WERROR=(-DVELUN_WERROR=ON); fi # stays in build/'s cache: -DVELUN_WERROR=OFF undoes it
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${WERROR[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
