#!/usr/bin/env bash
# Buduje program i uruchamia testy przez CTest, etap po etapie: unit (testy jednostek), e2e (cały program
# pod Xvfb), pakiet (pakiet Debiana: budowa, lintian, instalacja i start z menu), fuzz (libFuzzer w osobnym
# budowaniu clang), windows (zależności Windows ze źródeł Debiana, scripts/zaleznosci_windows.sh, budowanie
# krzyżowe w build-windows/ z instalatorem i zipem, testy pod Wine). Bez opcji wszystkie pięć, jak w CI.
#
#   bash scripts/testy.sh [--etapy unit,e2e,pakiet,fuzz,windows] [-j N] [-- argumenty ctest]
#
# Buduje tylko cele wybranych etapów. Równolegle najwyżej tyle zadań, ile maszyna udźwignie: budowanie
# i testy jednostek po jednym na rdzeń (i na 2 GB pamięci), testy całego programu po jednym na dwa rdzenie
# (każdy ma własny Xvfb, openbox, serwer dźwięku i program). -j N zmienia oba limity na N.
# Zostawia build/, build-windows/ i build-fuzz/ (korpus fuzzingu z ostatniego przebiegu, czyszczony przed każdym).
set -euo pipefail
cd "$(dirname "$0")/.."

etapy="unit,e2e,pakiet,fuzz,windows"
etapy_podane=0
zadania=""
argumenty_ctest=()
while [ $# -gt 0 ]; do
  case "$1" in
    --etapy) etapy="$2"; etapy_podane=1; shift 2 ;;
    --etapy=*) etapy="${1#--etapy=}"; etapy_podane=1; shift ;;
    -j) zadania="$2"; shift 2 ;;
    -j*) zadania="${1#-j}"; shift ;;
    --) shift; argumenty_ctest=("$@"); break ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Nieznana opcja: $1 (zob. --help)" >&2; exit 2 ;;
  esac
done

chce() { [[ ",$etapy," == *",$1,"* ]]; }
for e in ${etapy//,/ }; do
  case "$e" in unit|e2e|pakiet|fuzz|windows) ;; *) echo "Nieznany etap: $e (unit, e2e, pakiet, fuzz, windows)" >&2; exit 2 ;; esac
done

rdzenie="$(nproc)"
pamiec_gb=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / 1048576 ))
zadania_budowania=$(( rdzenie < pamiec_gb / 2 ? rdzenie : pamiec_gb / 2 ))
zadania_e2e=$(( rdzenie / 2 ))
if [ -n "$zadania" ]; then
  zadania_budowania="$zadania"
  zadania_e2e="$zadania"
fi
# Pierwszy przebieg buduje też biblioteki dla Windows: głównie Qt, około dwóch godzin pracy jednego rdzenia,
# do tego konfiguracje curl i OpenSSL na jednym rdzeniu. Razem z resztą etapów mieści się to w 90 minutach
# CI dopiero od 4 zadań budowania (na 2 rdzeniach same biblioteki to około godziny). Bez podanych etapów, przy
# mniej niż 4 zadaniach (rdzenie, pamięć albo -j) i bez Qt zbudowanego bieżącym przepisem (inny klucz, np.
# sprzed zmiany przepisu, się nie liczy) etap windows wypada z przebiegu z powodem; --etapy windows
# uruchamia go zawsze.
[ "$zadania_budowania" -ge 1 ] || zadania_budowania=1
if [ "$etapy_podane" -eq 0 ] && [ "$zadania_budowania" -lt 4 ] &&
   ! bash scripts/zaleznosci_windows.sh --czy-qt-zbudowane 2>/dev/null; then
  etapy="${etapy/,windows/}"
  echo "pominięty etap windows: przy $zadania_budowania zadaniach budowania pierwsze budowanie Qt dla Windows" \
       "nie zmieści się w czasie przebiegu; bash scripts/testy.sh --etapy windows buduje je i uruchamia ten etap"
fi
[ "$zadania_e2e" -ge 1 ] || zadania_e2e=1
echo "Etapy: $etapy; zadań: budowanie i testy jednostek $zadania_budowania, testy całego programu $zadania_e2e"

if chce windows; then
  bash scripts/instaluj_zaleznosci.sh --windows
else
  bash scripts/instaluj_zaleznosci.sh
fi

# Cele do zbudowania: testy jednostek, programy pod Xvfb; pakiet buduje sam test pakiet.sprawdzenie.
cele=()
chce unit && cele+=(testy_unit)
chce e2e && cele+=(testy_e2e)
chce pakiet && cele+=(testy_pakietu)
# Test programu dla Windows pod Wine z podróbką usługi: program testu z Linuksa, program z build-windows/.
chce windows && cele+=(testy_windows)
if [ ${#cele[@]} -gt 0 ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$zadania_budowania" --target "${cele[@]}"
fi
# Etap, który nie przeszedł, nie zatrzymuje następnych; wynik całości na końcu.
nieudane=()
etap() {
  local nazwa="$1"
  local katalog="$4"
  shift
  echo "== etap $nazwa"
  "$@" || nieudane+=("$nazwa")
  # Pominięte testy z powodem (linia "pominięty: ..." w ich wyjściu).
  awk '/ Testing: /{t=$NF} /^pominięty:/{print "  pominięty " t ": " substr($0, 13)}' \
    "$katalog/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
}
chce unit && etap unit ctest --test-dir build -L unit --output-on-failure -j"$zadania_budowania" "${argumenty_ctest[@]}"
chce e2e && etap e2e ctest --test-dir build -L e2e --output-on-failure -j"$zadania_e2e" "${argumenty_ctest[@]}"
chce pakiet && etap pakiet ctest --test-dir build -L pakiet --output-on-failure -j1 "${argumenty_ctest[@]}"

if chce fuzz; then
  # Fuzzing licznika i listy statusów: osobne budowanie clang (libFuzzer, ASan, UBSan), bo instrumentacja
  # dotyczy każdego pliku; buduje tylko jednostki, których używają programy fuzzingu.
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZELVANO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-fuzz -j"$zadania_budowania"
  etap fuzz ctest --test-dir build-fuzz -L fuzz --output-on-failure -j"$zadania_budowania" "${argumenty_ctest[@]}"
fi

if chce windows; then
  # Windows: biblioteki ze źródeł Debiana (pierwszy raz długo, potem z pamięci podręcznej poza klonem),
  # program i testy jednostek mingw-w64, instalator i zip, testy pod Wine we własnych prefiksach
  # build-windows/wine/.
  zaleznosci="$(bash scripts/zaleznosci_windows.sh -j"$zadania_budowania")"
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DZELVANO_ZALEZNOSCI="$zaleznosci" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-windows -j"$zadania_budowania" --target zelvano testy_unit instalator
  # Pod Wine proces testu czasem nie kończy się po przejściu testu (w tej chwili co kilkaset wpisów; przyczyna
  # nieznana, zob. docs/windows.md), więc wpis, który nie przeszedł, idzie jeszcze raz.
  etap windows ctest --test-dir build-windows -L windows --output-on-failure --repeat until-pass:2 \
    -j"$zadania_budowania" "${argumenty_ctest[@]}"
  # Zainstalowany program pod Wine na Xvfb wobec podróbki usługi (instalator z build-windows/).
  etap windows-instalacja ctest --test-dir build -L windows --output-on-failure -j1 "${argumenty_ctest[@]}"
fi

if [ ${#nieudane[@]} -gt 0 ]; then
  echo "Nie przeszły etapy: ${nieudane[*]}" >&2
  exit 1
fi
echo "Przeszły etapy: $etapy"
