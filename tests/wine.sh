#!/usr/bin/env bash
# Uruchamia program Windows z testów pod Wine: wine.sh PREFIKS PROGRAM [ARGUMENTY...]. Prefiks Wine (katalog
# w drzewie budowania, nie ~/.wine) powstaje przy pierwszym użyciu: wineboot -i, potem czcionki Liberation
# (metrycznie zgodne z Arial, Times New Roman i Courier New) i ich podstawienia za te trzy nazwy. Testy
# idą bez ekranu (platforma Qt offscreen). Gdy działa serwer dźwięku testów (PULSE_SERVER), Wine gra przez
# niego; bez niego waveOut nie ma urządzenia.
set -euo pipefail
prefiks="$1"
shift
export WINEPREFIX="$prefiks" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefiks")"
(
  flock 9
  if [ ! -f "$prefiks/.gotowy" ]; then
    rm -rf "$prefiks"
    wineboot -i >/dev/null 2>&1
    cp /usr/share/fonts/truetype/liberation2/*.ttf "$prefiks/drive_c/windows/Fonts/"
    klucz='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    wine reg add "$klucz" /v Arial /d "Liberation Sans" /f >/dev/null 2>&1
    wine reg add "$klucz" /v "Times New Roman" /d "Liberation Serif" /f >/dev/null 2>&1
    wine reg add "$klucz" /v "Courier New" /d "Liberation Mono" /f >/dev/null 2>&1
    wineserver -w
    touch "$prefiks/.gotowy"
  fi
) 9>"$prefiks.blokada"
exec wine "$@"
