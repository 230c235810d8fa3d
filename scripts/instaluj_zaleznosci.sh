#!/usr/bin/env bash
# Instaluje wszystkie pakiety Debiana potrzebne do zbudowania, uruchomienia i przetestowania programu.
# Można uruchamiać wielokrotnie: instaluje tylko to, czego brakuje.
set -euo pipefail

PAKIETY=(
  cmake g++ make pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins
  libcurl4-openssl-dev curl ca-certificates
  libsimdjson-dev libsqlite3-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl
  zlib1g-dev libbrotli-dev libzstd-dev iproute2
  python3
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick
  pulseaudio pulseaudio-utils
  fonts-liberation2 fonts-noto-color-emoji
  libxcb1-dev
  dpkg-dev file desktop-file-utils appstream lintian util-linux
)

brakujace=()
for p in "${PAKIETY[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    brakujace+=("$p")
  fi
done

if [ ${#brakujace[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Instaluję brakujące pakiety: ${brakujace[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${brakujace[@]}"
