#!/usr/bin/env bash
# Testy jednostek i całego programu pod sanitizerami, każdy w osobnym budowaniu: address (AddressSanitizer
# z LeakSanitizerem i UndefinedBehaviorSanitizerem, build-asan/) i thread (ThreadSanitizer, build-tsan/).
# Nie należy do domyślnego przebiegu (scripts/testy.sh, CI): z sanitizerem testy biegną kilka razy wolniej.
#
#   bash scripts/sanitizery.sh [--sanitizery address,thread] [-j N] [-- argumenty ctest]
#
# Wyciszenia zgłoszeń z bibliotek spoza programu są w tests/sanitizery/*.supp (CTest podaje je każdemu
# procesowi testów, także programowi pod Xvfb). Zgłoszenia każdego procesu idą do plików w
# <budowanie>/sanitizer/; na końcu skrypt wypisuje wyniki CTest i liczbę zgłoszeń każdego rodzaju. Kod 1,
# gdy któryś test nie przeszedł albo było choć jedno zgłoszenie.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizery="address,thread"
zadania=""
argumenty_ctest=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitizery) sanitizery="$2"; shift 2 ;;
    --sanitizery=*) sanitizery="${1#--sanitizery=}"; shift ;;
    -j) zadania="$2"; shift 2 ;;
    -j*) zadania="${1#-j}"; shift ;;
    --) shift; argumenty_ctest=("$@"); break ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Nieznana opcja: $1 (zob. --help)" >&2; exit 2 ;;
  esac
done

rdzenie="$(nproc)"
pamiec_gb=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / 1048576 ))
# Z sanitizerem proces zajmuje kilka razy więcej pamięci: najwyżej jedno zadanie na 3 GB.
zadania_budowania=$(( rdzenie < pamiec_gb / 3 ? rdzenie : pamiec_gb / 3 ))
zadania_e2e=$(( rdzenie / 2 ))
if [ -n "$zadania" ]; then
  zadania_budowania="$zadania"
  zadania_e2e="$zadania"
fi
[ "$zadania_budowania" -ge 1 ] || zadania_budowania=1
[ "$zadania_e2e" -ge 1 ] || zadania_e2e=1

nieudane=()
for sanitizer in ${sanitizery//,/ }; do
  case "$sanitizer" in
    address) katalog=build-asan; flaga="address,undefined" ;;
    thread) katalog=build-tsan; flaga="thread" ;;
    *) echo "Nieznany sanitizer: $sanitizer (address, thread)" >&2; exit 2 ;;
  esac
  echo "== $sanitizer ($katalog, -fsanitize=$flaga)"
  cmake -S . -B "$katalog" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANO_SANITIZER="$flaga"
  cmake --build "$katalog" -j"$zadania_budowania" --target testy_unit testy_e2e
  zgloszenia="$PWD/$katalog/sanitizer"
  rm -rf "$zgloszenia"
  mkdir -p "$zgloszenia"
  # log_path: zgłoszenia każdego procesu w pliku <rodzaj>.<pid>, opcje wyciszeń dodaje CTest.
  export ZELVANO_DZIENNIK_SANITIZERA="$zgloszenia/zgloszenie"
  for etykieta in unit e2e; do
    [ "$etykieta" = unit ] && j="$zadania_budowania" || j="$zadania_e2e"
    if ctest --test-dir "$katalog" -L "$etykieta" --output-on-failure -j"$j" "${argumenty_ctest[@]}" \
         >"$zgloszenia/ctest-$etykieta.log" 2>&1; then
      wynik="przeszedł"
    else
      wynik="NIE przeszedł"
      nieudane+=("$sanitizer/$etykieta")
    fi
    echo "  $etykieta: $wynik; $(grep -E '^[0-9]+% tests passed' "$zgloszenia/ctest-$etykieta.log" || echo 'brak podsumowania CTest')"
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|Subprocess|SEGFAULT|Exception|Not Run)' "$zgloszenia/ctest-$etykieta.log" || true
  done
  unset ZELVANO_DZIENNIK_SANITIZERA
  liczba=0
  for wzor in "WARNING: ThreadSanitizer:" "ERROR: AddressSanitizer:" "ERROR: LeakSanitizer:" "runtime error:"; do
    n="$(cat "$zgloszenia"/zgloszenie.* 2>/dev/null | grep -c -- "$wzor" || true)"
    liczba=$(( liczba + n ))
    [ "$n" -eq 0 ] || echo "  zgłoszeń \"$wzor\": $n (pliki $zgloszenia/zgloszenie.*)"
  done
  echo "  zgłoszeń razem: $liczba"
  [ "$liczba" -eq 0 ] || nieudane+=("$sanitizer/zgłoszenia")
done

if [ ${#nieudane[@]} -gt 0 ]; then
  echo "Nie przeszły: ${nieudane[*]}" >&2
  exit 1
fi
echo "Przeszły sanitizery: $sanitizery (unit i e2e, bez zgłoszeń)"
