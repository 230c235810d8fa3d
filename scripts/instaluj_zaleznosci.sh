#!/usr/bin/env bash
# Instaluje pakiety Debiana potrzebne do zbudowania, uruchomienia i przetestowania programu.
# Można uruchamiać wielokrotnie: instaluje tylko to, czego brakuje, i najpierw wypisuje, co zainstaluje.
# Nie instaluje pakietu, który usunąłby już zainstalowany (np. pulseaudio wobec pipewire-pulse
# i pipewire-alsa na pulpicie): apt-get -s pokazuje to przed instalacją, taki pakiet zostaje pominięty
# z powodem, a testy, które go potrzebują, są wtedy pomijane (GTEST_SKIP z powodem).
#
#   bash scripts/instaluj_zaleznosci.sh [--windows]
#
# --windows dokłada to, czego potrzebuje budowanie krzyżowe dla Windows i jego testy pod Wine
# (scripts/zaleznosci_windows.sh, etap windows w scripts/testy.sh) i instalator dla Windows (nsis).
set -euo pipefail

PAKIETY=(
  cmake g++ make pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins libpulse-dev
  libcurl4-openssl-dev curl ca-certificates
  libsimdjson-dev libsqlite3-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl
  zlib1g-dev libbrotli-dev libzstd-dev iproute2
  python3
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick
  dbus-daemon dbus-bin python3-dbusmock weston xwayland qt6-wayland
  pulseaudio pulseaudio-utils
  fonts-liberation2 fonts-noto-color-emoji qt6-translations-l10n
  libxcb1-dev libsm-dev
  dpkg-dev file desktop-file-utils appstream lintian util-linux
)
if [ "${1:-}" = "--windows" ]; then
  PAKIETY+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev ninja-build wine wine64 nsis)
elif [ $# -gt 0 ]; then
  echo "Nieznana opcja: $1 (jedyna to --windows)" >&2
  exit 2
fi

brakujace=()
for p in "${PAKIETY[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    brakujace+=("$p")
  fi
done

if [ ${#brakujace[@]} -eq 0 ]; then
  echo "Wszystkie pakiety (${#PAKIETY[@]}) są zainstalowane."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Pakiety, których instalacja usunęłaby inne (linie "Remv" symulacji apt-get); każdy sprawdzany osobno.
usuwane() {
  LC_ALL=C apt-get -s install --no-install-recommends "$@" 2>/dev/null | awk '$1 == "Remv" {print $2}'
}

echo "Brakuje ${#brakujace[@]} z ${#PAKIETY[@]} pakietów: ${brakujace[*]}"
$SUDO apt-get update -qq
do_instalacji=()
pominiete=()
if [ -z "$(usuwane "${brakujace[@]}")" ]; then
  do_instalacji=("${brakujace[@]}")
else
  for p in "${brakujace[@]}"; do
    u="$(usuwane "$p" | tr '\n' ' ')"
    if [ -n "$u" ]; then
      pominiete+=("$p (usunąłby: ${u% })")
    else
      do_instalacji+=("$p")
    fi
  done
fi
for p in "${pominiete[@]}"; do
  echo "Pomijam $p; testy, które go potrzebują, zostaną pominięte z powodem."
done
if [ ${#do_instalacji[@]} -eq 0 ]; then
  exit 0
fi
u="$(usuwane "${do_instalacji[@]}" | tr '\n' ' ')"
if [ -n "$u" ]; then
  echo "Razem pakiety ${do_instalacji[*]} usunęłyby: ${u% }; nic nie instaluję." >&2
  exit 1
fi
echo "Instaluję (apt-get install --no-install-recommends): ${do_instalacji[*]}"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${do_instalacji[@]}"
