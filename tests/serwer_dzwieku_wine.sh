#!/usr/bin/env bash
# Serwer dźwięku dla testów pod Wine: serwer_dzwieku_wine.sh start|stop KATALOG. start uruchamia PulseAudio
# z pustym wyjściem (bez karty dźwiękowej) i gniazdem KATALOG/pulse.sock, przez które gra winepulse, i czeka,
# aż przyjmuje klientów; stop go zatrzymuje. Bez programu pulseaudio albo pactl: kod 77 (CTest: pominięty),
# testy dźwięku pod Wine pomijają się wtedy same (brak wyjścia waveOut). Zdarzenia serwera (`pactl subscribe`,
# linia po linii) idą do KATALOG/zdarzenia.log obok gniazda: z nich test widzi, ile strumieni odtwarzania
# było otwartych naraz; start czeka, aż zapis zdarzeń działa.
set -euo pipefail
polecenie="$1"
katalog="$2"
gniazdo="$katalog/pulse.sock"
case "$polecenie" in
  start)
    for program in pulseaudio pactl; do
      if ! command -v "$program" >/dev/null; then
        echo "pominięty: brak programu $program"
        exit 77
      fi
    done
    mkdir -p "$katalog/runtime"
    chmod 700 "$katalog/runtime"
    "$0" stop "$katalog"
    export XDG_RUNTIME_DIR="$katalog/runtime" HOME="$katalog" XDG_CONFIG_HOME="$katalog/config" \
      PULSE_RUNTIME_PATH="$katalog/runtime" PULSE_STATE_PATH="$katalog/stan"
    setsid pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes --use-pid-file=no --system=no \
      --disallow-module-loading --realtime=no --high-priority=no --load="module-null-sink sink_name=cisza" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$gniazdo" \
      >"$katalog/pulseaudio.log" 2>&1 </dev/null &
    echo $! >"$katalog/pulseaudio.pid"
    gotowy=0
    for _ in $(seq 100); do
      if pactl -s "unix:$gniazdo" info >/dev/null 2>&1; then
        gotowy=1
        break
      fi
      sleep 0.1
    done
    if [ "$gotowy" -ne 1 ]; then
      echo "pulseaudio nie jest gotowy:"
      cat "$katalog/pulseaudio.log"
      exit 1
    fi
    # Zapis zdarzeń gotowy, gdy widać w nim klienta pactl info, który połączył się po nim.
    : >"$katalog/zdarzenia.log"
    setsid stdbuf -oL pactl -s "unix:$gniazdo" subscribe >"$katalog/zdarzenia.log" 2>&1 </dev/null &
    echo $! >"$katalog/zdarzenia.pid"
    for _ in $(seq 100); do
      pactl -s "unix:$gniazdo" info >/dev/null 2>&1 || true
      if grep -q "on client" "$katalog/zdarzenia.log"; then
        exit 0
      fi
      sleep 0.1
    done
    echo "zapis zdarzeń serwera dźwięku nie ruszył:"
    cat "$katalog/zdarzenia.log"
    exit 1
    ;;
  stop)
    if [ -f "$katalog/zdarzenia.pid" ]; then
      kill "$(cat "$katalog/zdarzenia.pid")" 2>/dev/null || true
      rm -f "$katalog/zdarzenia.pid"
    fi
    if [ -f "$katalog/pulseaudio.pid" ]; then
      kill "$(cat "$katalog/pulseaudio.pid")" 2>/dev/null || true
      rm -f "$katalog/pulseaudio.pid"
    fi
    ;;
esac
