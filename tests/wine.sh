#!/usr/bin/env bash
# Uruchamia program Windows z testów pod Wine: wine.sh PREFIKS PROGRAM [ARGUMENTY...]. Prefiks Wine (katalog
# w drzewie budowania, nie ~/.wine) powstaje przy pierwszym użyciu i po każdej zmianie tego skryptu: wineboot
# -i, potem czcionki Liberation (metrycznie zgodne z Arial, Times New Roman i Courier New) w C:\windows\Fonts,
# gdzie Windows trzyma czcionki, i te trzy nazwy jako ich zamienniki: Wine wylicza je wtedy jak czcionki
# systemu (Fonts\Replacements), jak Arial w Windows, a GDI podstawia je przy tworzeniu czcionki
# (FontSubstitutes). Testy idą bez ekranu (platforma Qt offscreen, albo QT_QPA_PLATFORM z otoczenia). Gdy
# działa serwer dźwięku testów (PULSE_SERVER), Wine gra przez niego; bez niego waveOut nie ma urządzenia.
#
# Wine nie przekazuje programom Windows zmiennych QT_* z Linuksa (Qt systemu budującego ich nie rozumie
# tak samo); przekazuje je z przedrostkiem WINE, np. WINEQT_QPA_PLATFORM staje się QT_QPA_PLATFORM.
set -euo pipefail
prefiks="$1"
shift
export WINEPREFIX="$prefiks" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINEQT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Platforma offscreen w Windows czyta czcionki tylko z QT_QPA_FONTDIR (albo <Qt>/lib/fonts).
export WINEQT_QPA_FONTDIR='C:\windows\Fonts'
unset DISPLAY WAYLAND_DISPLAY
wersja="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)"
mkdir -p "$(dirname "$prefiks")"
(
  flock 9
  if [ "$(cat "$prefiks/.gotowy" 2>/dev/null)" != "$wersja" ]; then
    rm -rf "$prefiks"
    wineboot -i >/dev/null 2>&1
    cp /usr/share/fonts/truetype/liberation2/*.ttf "$prefiks/drive_c/windows/Fonts/"
    podstawienia='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    zamienniki='HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements'
    for para in "Arial=Liberation Sans" "Times New Roman=Liberation Serif" "Courier New=Liberation Mono"; do
      for klucz in "$podstawienia" "$zamienniki"; do
        wine reg add "$klucz" /v "${para%%=*}" /d "${para#*=}" /f >/dev/null 2>&1
      done
    done
    wineserver -w
    echo "$wersja" > "$prefiks/.gotowy"
  fi
) 9>"$prefiks.blokada"
exec wine "$@"
