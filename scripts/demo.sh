#!/usr/bin/env bash
# Sets up a fresh Debian machine (packages, build), prepares the demo store with this machine
# registered for the demo dealer, starts the demo server on loopback and the client against it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VELUN_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"

DATA="${VELUN_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velun-demo}"
DB="$DATA/demo.db"
PORT="${VELUN_PORT:-9090}"
SERVER="$BUILD/server/velun-server"
CLIENT="$BUILD/app/velun-b2b"
mkdir -p "$DATA"

MACHINE_ID="$("$CLIENT" --machine-id)"
if [[ ! -f "$DB" ]]; then
  echo "== Demo veritabanı hazırlanıyor: $DB"
  "$SERVER" init --db "$DB"
  "$SERVER" demo --db "$DB" --items "${VELUN_DEMO_ITEMS:-2000}" --machine "$MACHINE_ID"
elif ! "$SERVER" machine list --db "$DB" | grep -qF -- "$MACHINE_ID"; then
  "$SERVER" machine register --db "$DB" --id "$MACHINE_ID" --user DEMO
fi

# The outgoing mails (a mail to the representative, a new-user or password request sent from the client)
# go to a local SMTP sink that keeps every message it takes as a file: $DATA/posta/N.eml, and N.json with
# the subject and body decoded. VELUN_DEMO_MAIL=0 starts no sink and leaves the store's mail settings as
# they are; VELUN_MAIL_PORT chooses the sink's port.
MAIL_DIR="$DATA/posta"
MAIL_PORT="${VELUN_MAIL_PORT:-2525}"
SINK_PID=""
if [[ "${VELUN_DEMO_MAIL:-1}" != 0 ]]; then
  if /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
    mkdir -p "$MAIL_DIR"
    "$SERVER" mail config --db "$DB" --host 127.0.0.1 --port "$MAIL_PORT" --starttls off \
      --from b2b@velun.example --requests-to istek@velun.example >/dev/null
    /usr/bin/python3 "$ROOT/scripts/smtpsink.py" "$MAIL_DIR" "$MAIL_PORT" --until-killed \
      >"$DATA/posta.log" 2>&1 &
    SINK_PID=$!
  else
    echo "== /usr/bin/python3 aiosmtpd bulamadı (python3-aiosmtpd): postalar gönderilmeyecek" >&2
    MAIL_DIR=""
  fi
fi

# The deliverer looks for new mails every 5 seconds here (30 by default), so a mail arrives at once.
"$SERVER" serve --db "$DB" --listen 127.0.0.1 --port "$PORT" --mail-poll 5 &
SERVER_PID=$!
# The download host: an ordinary web server over the folder that "version set --installer" fills.
WWW="$DATA/www"
DOWNLOAD_PORT="${VELUN_DOWNLOAD_PORT:-9091}"
mkdir -p "$WWW"
python3 -m http.server "$DOWNLOAD_PORT" --bind 127.0.0.1 --directory "$WWW" >"$DATA/download-host.log" 2>&1 &
HTTP_PID=$!
trap 'kill "$SERVER_PID" "$HTTP_PID" $SINK_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  sleep 0.1
done

cat <<TXT

== VELUN B2B demo
   Sunucu:          127.0.0.1:$PORT (veritabanı $DB)
   Bu makine:       $MACHINE_ID
   Kullanıcı Adı:   DEMO
   Şifre:           1234
   Temsilci olarak denemek için:
     $SERVER machine register --db "$DB" --id "$MACHINE_ID" --user TEMSILCI
   (şifre yine 1234; bayiye dönmek için aynı komutta --user DEMO)
   İndirme sunucusu: 127.0.0.1:$DOWNLOAD_PORT (klasör $WWW)
   Güncellemeyi denemek için (demo anahtarıyla imzalı bir kurulum dosyası):
     $ROOT/scripts/make-installer.sh "$DATA/VelunSetup-14.exe"
     $SERVER version set --db "$DB" 14 --installer "$DATA/VelunSetup-14.exe" \\
         --key "$ROOT/keys/demo/update-secret.key" --to "$WWW"
   (geri almak için: $SERVER version set --db "$DB" 13)
TXT
if [[ -n "$MAIL_DIR" ]]; then
  cat <<TXT
   Giden postalar:  127.0.0.1:$MAIL_PORT adresindeki deneme SMTP sunucusuna; her posta bir dosya:
     $MAIL_DIR/N.eml (olduğu gibi; bir posta programıyla açılır) ve N.json (konu ve metin çözülmüş)
   Gelenleri izlemek için:  tail -f "$DATA/posta.log"
   Durumları (bekliyor / gönderildi / hata):  $SERVER mails list --db "$DB"
TXT
fi
echo

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "== Ekran bulunamadı (DISPLAY boş): istemci başlatılamıyor. Sunucu çalışıyor; durdurmak için Ctrl+C."
  wait "$SERVER_PID"
  exit 0
fi
# The demo's installer holds this same client (version 13): started again it would find the server's
# version 14 and update once more, so the installer the demo client starts does not start it again.
VELUN_SERVER_HOST=127.0.0.1 VELUN_SERVER_PORT="$PORT" VELUN_DOWNLOAD_HOST="127.0.0.1:$DOWNLOAD_PORT" \
  VELUN_INSTALL_NO_START=1 "$CLIENT"
