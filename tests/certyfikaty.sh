#!/usr/bin/env bash
# Testowe CA, certyfikat serwera podpisany przez nie (127.0.0.1, localhost i api.baselinker.com dla testu
# zainstalowanego pakietu, który łączy się z prawdziwym adresem usługi)
# oraz obcy certyfikat z własnym podpisem, którego klient ma nie przyjąć.
set -euo pipefail
katalog="$1"
mkdir -p "$katalog"
cd "$katalog"
cat > serwer.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:api.baselinker.com
EXT
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Zelvano testowe CA" \
  -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout serwer.key -out serwer.csr 2>/dev/null
openssl x509 -req -in serwer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
  -extfile serwer.ext -out serwer.pem 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout obcy.key -out obcy.pem 2>/dev/null
rm -f serwer.csr serwer.ext ca.srl
