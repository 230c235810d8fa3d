#!/usr/bin/env bash
# Sesja Wine na czas testów: wine_sesja.sh start|stop PREFIKS. start: prefiks gotowy (wine.sh), potem własny
# trwały serwer Wine i jego usługi, wszystko bez wejścia i wyjścia CTest. Bez tego serwer Wine i usługi
# uruchamia pierwszy test, dziedziczą jego potoki wyjścia i CTest czeka na nie do końca limitu czasu
# testu, choć sam program już wyszedł. stop: kończy serwer tego prefiksu (i jego procesy).
set -euo pipefail
tryb="$1"
prefiks="$2"
katalog="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="$prefiks" WINEDEBUG=-all
case "$tryb" in
  start)
    bash "$katalog/wine.sh" "$prefiks" cmd /c exit 0 </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    bash "$katalog/wine.sh" "$prefiks" cmd /c exit 0 </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *) echo "wine_sesja.sh start|stop PREFIKS" >&2; exit 2 ;;
esac
