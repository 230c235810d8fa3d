#!/usr/bin/env bash
# Buduje biblioteki pulpitu dla Windows x86-64 ze źródeł Debiana 12: Qt (qt6-base: Core, Gui, Widgets,
# Test, wtyczki platformy windows i offscreen, styl windowsvista, format ico), libcurl (Schannel, czyli
# certyfikaty z magazynu Windows, i odpowiedzi pakowane gzip, deflate, br i zstd, jak w Linuksie), brotli,
# zstd, SQLite, simdjson, a do testów GoogleTest oraz OpenSSL i cpp-httplib dla podróbki usługi.
# Kompilator: mingw-w64 z wątkami posix (cmake/mingw-w64.cmake); zlib z pakietu libz-mingw-w64-dev.
#
#   bash scripts/zaleznosci_windows.sh [-j N]
#   bash scripts/zaleznosci_windows.sh --czy-qt-zbudowane   # kod 0, gdy Qt z tym przepisem już jest
#
# Źródła pobiera tylko apt-get source (wpis deb-src dla tego samego serwera co debian.sources dopisuje,
# gdy go brak). Każda biblioteka ląduje we własnym katalogu poza klonem, nazwanym od wersji źródła i skrótu
# przepisu jej budowy (ten skrypt, plik toolchain, wersje kompilatora i mingw-w64, katalogi bibliotek,
# z którymi się linkuje); następny przebieg
# z tym samym kluczem niczego nie buduje. Przerwany przebieg wznawia się od miejsca przerwania (budowanie
# zostaje w budowa/, katalog biblioteki liczy się dopiero z plikiem .gotowe). Na końcu wypisuje na
# standardowe wyjście katalog zestawu (dowiązania do bibliotek): wartość ZELVANO_ZALEZNOSCI dla CMake.
set -euo pipefail
shopt -s inherit_errexit

PROJEKT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLCHAIN="$PROJEKT/cmake/mingw-w64.cmake"
KATALOG="${XDG_CACHE_HOME:-$HOME/.cache}/zelvano-windows"
MINGW=x86_64-w64-mingw32
ZADANIA="$(nproc)"
TYLKO_SPRAWDZ_QT=0
ZRODLA_SERWERA=/etc/apt/sources.list.d/debian.sources
NASZE_ZRODLA=/etc/apt/sources.list.d/zelvano-zrodla.sources

while [ $# -gt 0 ]; do
  case "$1" in
    -j) ZADANIA="$2"; shift 2 ;;
    -j*) ZADANIA="${1#-j}"; shift ;;
    --czy-qt-zbudowane) TYLKO_SPRAWDZ_QT=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Nieznana opcja: $1 (zob. --help)" >&2; exit 2 ;;
  esac
done

# Komunikaty na stderr: stdout to tylko wynik (katalog zestawu).
log() { echo "zaleznosci_windows: $*" >&2; }

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# apt dzielony z innymi budowaniami na tej maszynie: zawsze pod wspólną blokadą.
apt_pod_blokada() { flock /tmp/apt.lock $SUDO "$@"; }

# Wpis deb-src: ten sam serwer, gałęzie, komponenty i klucz co wpisy deb w debian.sources.
dodaj_zrodla() {
  if ! apt-get indextargets 'Created-By: Sources' 2>/dev/null | grep -q . && [ ! -f "$NASZE_ZRODLA" ]; then
    log "dopisuję wpis deb-src ($NASZE_ZRODLA)"
    sed 's/^Types: deb$/Types: deb-src/' "$ZRODLA_SERWERA" > "/tmp/zelvano-zrodla.$$"
    $SUDO install -m 644 "/tmp/zelvano-zrodla.$$" "$NASZE_ZRODLA.tmp"
    rm -f "/tmp/zelvano-zrodla.$$"
    $SUDO mv "$NASZE_ZRODLA.tmp" "$NASZE_ZRODLA"
  fi
  if [ -z "$(apt-cache showsrc --only-source qt6-base 2>/dev/null)" ]; then
    apt_pod_blokada apt-get update -qq
  fi
}

# Wersje pakietu źródłowego w archiwum (bookworm, jego aktualizacje i poprawki bezpieczeństwa), od
# najnowszej.
wersje_zrodla() {
  local -a lista=()
  local w i
  for w in $(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -u); do
    # Wstawienie w porządku dpkg (sort nie zna ~ i epok Debiana).
    i=${#lista[@]}
    lista+=("$w")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${lista[i]}" gt "${lista[i-1]}"; do
      w="${lista[i-1]}"; lista[i-1]="${lista[i]}"; lista[i]="$w"; i=$((i - 1))
    done
  done
  printf '%s\n' "${lista[@]}"
}

# Rozpakowane źródło (z łatkami Debiana) w zrodla/<pakiet>_<wersja>/; wypisuje jego katalog. Kod różny od
# zera, gdy serwer tej wersji nie daje.
pobierz_zrodlo() {
  local pakiet="$1" wersja="$2"
  local cel="$KATALOG/zrodla/${pakiet}_${wersja}"
  # Drugi przebieg w tym samym czasie (np. drugi klon) pobiera do tego samego katalogu tymczasowego:
  # bez blokady jeden usuwa drugiemu pobierane pliki i obu apt-get source kończy się błędem.
  local blokada
  exec {blokada}>"$KATALOG/zrodla/.${pakiet}_${wersja}.blokada"
  flock "$blokada"
  if [ ! -f "$cel/.gotowe" ]; then
    log "pobieram źródło $pakiet $wersja"
    local tymczasowy="$KATALOG/zrodla/.pobieranie-${pakiet}"
    rm -rf "$tymczasowy" "$cel"
    mkdir -p "$tymczasowy"
    if ! (cd "$tymczasowy" && apt_pod_blokada apt-get source -qq --only-source "$pakiet=$wersja" >&2); then
      rm -rf "$tymczasowy"
      exec {blokada}>&-
      return 1
    fi
    touch "$tymczasowy/.gotowe"
    mv -T "$tymczasowy" "$cel"
  fi
  exec {blokada}>&-
  find "$cel" -mindepth 1 -maxdepth 1 -type d -print -quit
}

# Łatki biblioteki z scripts/latki/<biblioteka>/ (każda z opisem, czemu jest): źródło z nimi powstaje obok
# nietkniętego źródła Debiana, jako kopia z twardymi dowiązaniami (patch zastępuje zmieniane pliki nowymi,
# więc oryginał zostaje), w katalogu nazwanym od skrótu łatek. Wypisuje katalog tego źródła.
zrodlo_z_latkami() {
  local nazwa="$1" zrodlo="$2"
  local latki=("$PROJEKT/scripts/latki/$nazwa"/*.patch)
  local skrot
  skrot="$(cat "${latki[@]}" | sha256sum | cut -c1-12)"
  local cel="$(dirname "$zrodlo")-latki-$skrot"
  if [ ! -f "$cel/.gotowe" ]; then
    rm -rf "$cel"
    mkdir -p "$cel"
    cp -al "$zrodlo" "$cel/"
    local latka
    for latka in "${latki[@]}"; do
      log "łatka $(basename "$latka") dla $nazwa"
      patch -d "$cel/$(basename "$zrodlo")" -p1 --forward --quiet < "$latka" >&2
    done
    touch "$cel/.gotowe"
  fi
  echo "$cel/$(basename "$zrodlo")"
}

# Najnowsza wersja pakietu, którą serwer daje (lustro bywa bez poprawek bezpieczeństwa, choć indeks je
# wymienia): ustawia WERSJA i ZRODLO.
wybierz_zrodlo() {
  local w
  for w in $(wersje_zrodla "$1"); do
    if ZRODLO="$(pobierz_zrodlo "$1" "$w")"; then
      WERSJA="$w"
      return 0
    fi
    log "$1 $w: serwer nie daje źródła, biorę starszą wersję"
  done
  log "brak pakietu źródłowego $1 w archiwum"
  exit 1
}

# Wspólne dla przepisów: budowanie CMake z plikiem toolchain, bez własnych testów i przykładów.
cmake_windows() {
  local zrodlo="$1" budowa="$2" prefiks="$3"
  shift 3
  cmake -G Ninja -S "$zrodlo" -B "$budowa" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefiks" \
    "${URUCHAMIACZ_KOMPILATORA[@]}" "$@" >&2
  cmake --build "$budowa" --parallel "$ZADANIA" >&2
  cmake --install "$budowa" >&2
}

# Qt: tylko moduły pulpitu i testów. Narzędzia (moc, rcc, uic) bierze z Qt 6.4.2 systemu budującego.
# tabletevent wyłączone: źródło Debiana nie ma src/3rdparty/wintab, bez którego wtyczka windows się nie
# kompiluje. Bez tego, czego pulpit i testy nie używają: OpenGL (INPUT_opengl=no wyłącza też dynamicgl,
# którego sama FEATURE_opengl=OFF nie wyłącza, a bez tego wtyczka windows się nie kompiluje), wtyczek
# platformy direct2d i minimal, formatów gif i jpeg (z dołączonym libjpeg) oraz Markdownu (md4c). Bez
# direct2d także bez directwrite3: Gui 6.4.2 kompiluje bazę czcionek DirectWrite tylko z direct2d, a wtyczka
# windows tworzy ją przy samym directwrite3, więc qwindows.dll by się nie zlinkowała (czcionki idą przez
# GDI, jak w domyślnym Qt 6.4 bez opcji fontengine=directwrite). FreeType zostaje: bez niego Qt nie buduje
# wtyczki offscreen, na której idą testy pod Wine; HarfBuzz też (kształty tekstu, np. emoji z selektorem
# wariantu w ikonie powiadomienia), PCRE2 też (QRegularExpression). Nagłówki prekompilowane Qt 6.4 włącza
# sam dla modułów (BUILD_WITH_PCH); budowania „unity” jego CMake jeszcze nie zna. Łatki: scripts/latki/qt/
# (silnik czcionek GDI przy czcionce bez konturów; zmienna pomijająca wtyczkę minimal).
przepis_qt() {
  cmake_windows "$(zrodlo_z_latkami qt "$1")" "$2" "$3" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF \
    -DINPUT_opengl=no -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DQT_SKIP_MINIMAL_PLATFORM_PLUGIN=ON \
    -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF \
    -DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON
}

# libcurl statyczna: TLS przez Schannel (magazyn certyfikatów Windows), zlib dla gzip i deflate, brotli
# i zstd z prefiksów tego przebiegu (ZALEZNOSCI_PRZEPISU). FindBrotli curl podaje brotlicommon przed
# brotlidec, a statyczny brotlidec potrzebuje brotlicommon za sobą: stąd obie ścieżki podane wprost.
przepis_curl() {
  local brotli="${ZALEZNOSCI_PRZEPISU[brotli]}" zstd="${ZALEZNOSCI_PRZEPISU[zstd]}"
  cmake_windows "$1" "$2" "$3" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
    -DCURL_BROTLI=ON -DBROTLI_INCLUDE_DIR="$brotli/include" \
    -DBROTLICOMMON_LIBRARY="$brotli/lib/libbrotlicommon.a" \
    -DBROTLIDEC_LIBRARY="$brotli/lib/libbrotlidec.a;$brotli/lib/libbrotlicommon.a" \
    -DCURL_ZSTD=ON -DZstd_INCLUDE_DIR="$zstd/include" -DZstd_LIBRARY="$zstd/lib/libzstd.a" \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_DISABLE_LDAP=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

# brotli statyczne: CMake 1.0.9 buduje zawsze i dzielone, i statyczne (*-static); zostają statyczne pod
# zwykłymi nazwami, żeby nikt nie zlinkował biblioteki DLL, której nie ma obok programu.
przepis_brotli() {
  cmake_windows "$1" "$2" "$3" -DBROTLI_DISABLE_TESTS=ON
  local b
  for b in common dec enc; do
    rm -f "$3/lib/libbrotli$b.dll.a" "$3/bin/libbrotli$b.dll"
    mv "$3/lib/libbrotli$b-static.a" "$3/lib/libbrotli$b.a"
  done
  rm -rf "$3/lib/pkgconfig"
}

# zstd statyczne, sama biblioteka (CMake z build/cmake źródła).
przepis_zstd() {
  cmake_windows "$1/build/cmake" "$2" "$3" \
    -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_BUILD_CONTRIB=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF
}

# OpenSSL dla podróbki usługi w testach (serwer TLS cpp-httplib): statyczne libssl i libcrypto, same
# biblioteki i nagłówki (make build_libs i install_dev: bez programu openssl, testów i dokumentacji),
# budowane poza drzewem źródła.
przepis_openssl() {
  local zrodlo="$1" budowa="$2" prefiks="$3"
  mkdir -p "$budowa"
  (cd "$budowa" &&
    perl "$zrodlo/Configure" mingw64 --cross-compile-prefix="$MINGW-" CC=gcc-posix CXX=g++-posix \
      no-shared no-tests no-module no-legacy no-dso \
      --prefix="$prefiks" --libdir=lib >&2 &&
    make -j"$ZADANIA" build_libs >&2 &&
    make install_dev >&2)
}

# cpp-httplib: sam nagłówek (cały, ze źródła Debiana z jego łatkami); w Linuksie ta sama wersja z pakietu
# libcpp-httplib-dev.
przepis_httplib() {
  mkdir -p "$3/include"
  cp "$1/httplib.h" "$3/include/"
}

# SQLite: źródło Debiana to pełne drzewo; amalgamację (sqlite3.c) tworzy jego make na systemie budującym
# (tclsh), potem jedna jednostka mingw-w64 do biblioteki statycznej.
przepis_sqlite() {
  local zrodlo="$1" budowa="$2" prefiks="$3"
  mkdir -p "$budowa"
  (cd "$budowa" && "$zrodlo/configure" --disable-tcl >&2 && make sqlite3.c >&2)
  "$MINGW-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$budowa/sqlite3.c" \
    -o "$budowa/sqlite3.o"
  mkdir -p "$prefiks/include" "$prefiks/lib"
  "$MINGW-ar" rcs "$prefiks/lib/libsqlite3.a" "$budowa/sqlite3.o"
  cp "$budowa/sqlite3.h" "$budowa/sqlite3ext.h" "$prefiks/include/"
}

przepis_simdjson() {
  cmake_windows "$1" "$2" "$3" \
    -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
}

przepis_googletest() {
  cmake_windows "$1" "$2" "$3" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# Skrót wszystkiego, od czego zależy wynik przepisu (z katalogami bibliotek, z którymi się linkuje:
# w ich nazwach są ich klucze).
skrot_przepisu() {
  {
    declare -f "$1" cmake_windows
    cat "$PROJEKT/scripts/latki/${1#przepis_}"/*.patch 2>/dev/null || true
    local nazwa
    for nazwa in $(printf '%s\n' "${!ZALEZNOSCI_PRZEPISU[@]}" | sort); do
      echo "$nazwa ${ZALEZNOSCI_PRZEPISU[$nazwa]}"
    done
    cat "$TOOLCHAIN"
    "$MINGW-g++-posix" --version
    dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev libz-mingw-w64-dev cmake
  } | sha256sum | cut -c1-12
}

# Sekundy procesora (user+sys) zakończonych procesów potomnych tej powłoki (cutime i cstime z jej
# /proc/PID/stat) w zmiennej CZAS_PROCESORA; bez podpowłoki, która liczyłaby tylko swoje dzieci.
czas_procesora() {
  local linia
  read -r linia < "/proc/$BASHPID/stat"
  local -a pola=(${linia##*) })
  CZAS_PROCESORA=$(( (pola[13] + pola[14]) / $(getconf CLK_TCK) ))
}

# Buduje bibliotekę, jeśli jej katalogu z tym kluczem jeszcze nie ma; wypisuje ten katalog.
zbuduj() {
  local nazwa="$1" wersja="$2" zrodlo="$3"
  local klucz="$nazwa-$wersja-$(skrot_przepisu "przepis_$nazwa")"
  local prefiks="$KATALOG/$klucz" budowa="$KATALOG/budowa/$klucz"
  # Drugi przebieg w tym samym czasie czeka na koniec budowania tej biblioteki, zamiast budować ją obok.
  local blokada
  exec {blokada}>"$KATALOG/budowa/$klucz.blokada"
  flock "$blokada"
  if [ -f "$prefiks/.gotowe" ]; then
    log "$klucz: zbudowane wcześniej"
  else
    log "$klucz: buduję ($ZADANIA zadań)"
    local poczatek=$SECONDS procesor_przed
    czas_procesora
    procesor_przed=$CZAS_PROCESORA
    rm -rf "$prefiks"
    mkdir -p "$budowa"
    "przepis_$nazwa" "$zrodlo" "$budowa" "$prefiks"
    czas_procesora
    echo "$(( SECONDS - poczatek )) s, $ZADANIA zadań, $(date -u +%FT%TZ)," \
         "procesor $(( CZAS_PROCESORA - procesor_przed )) s (user+sys)" > "$prefiks/.czas"
    touch "$prefiks/.gotowe"
    rm -rf "$budowa"
    log "$klucz: zbudowane w $(( (SECONDS - poczatek) / 60 )) min $(( (SECONDS - poczatek) % 60 )) s"
  fi
  exec {blokada}>&-
  echo "$prefiks"
}

# Katalogi bibliotek, z którymi linkuje się budowana właśnie (nazwa -> prefiks); wchodzą do jej klucza.
declare -A ZALEZNOSCI_PRZEPISU=()

# Czy Qt z tym przepisem (jego kluczem, w dowolnej wersji źródła) jest już zbudowane; bez pobierania
# i budowania. Kod różny od zera także wtedy, gdy klucza nie da się policzyć (np. brak mingw-w64).
qt_zbudowane() {
  ZALEZNOSCI_PRZEPISU=()
  local skrot
  skrot="$(skrot_przepisu przepis_qt)" || return 1
  compgen -G "$KATALOG/qt-*-$skrot/.gotowe" >/dev/null
}

glowna() {
  if [ "$TYLKO_SPRAWDZ_QT" -eq 1 ]; then
    qt_zbudowane
    return
  fi
  mkdir -p "$KATALOG/zrodla" "$KATALOG/budowa"
  # Pamięć podręczna kompilatora tylko dla tych bibliotek: zmiana przepisu nie kompiluje od nowa
  # niezmienionych plików.
  URUCHAMIACZ_KOMPILATORA=()
  if command -v ccache >/dev/null; then
    export CCACHE_DIR="$KATALOG/ccache" CCACHE_BASEDIR="$KATALOG"
    URUCHAMIACZ_KOMPILATORA=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  dodaj_zrodla

  local -A katalogi
  local nazwa pakiet wersja
  # Qt na końcu: najdłuższe, a reszta jest potrzebna i bez niego (np. do sprawdzenia przepisów). brotli
  # i zstd przed curl, który się z nimi linkuje.
  for nazwa in brotli zstd curl sqlite simdjson openssl httplib qt; do
    case "$nazwa" in
      qt) pakiet=qt6-base ;;
      sqlite) pakiet=sqlite3 ;;
      zstd) pakiet=libzstd ;;
      httplib) pakiet=cpp-httplib ;;
      *) pakiet="$nazwa" ;;
    esac
    ZALEZNOSCI_PRZEPISU=()
    if [ "$nazwa" = curl ]; then
      ZALEZNOSCI_PRZEPISU=([brotli]="${katalogi[brotli]}" [zstd]="${katalogi[zstd]}")
    fi
    wybierz_zrodlo "$pakiet"
    katalogi[$nazwa]="$(zbuduj "$nazwa" "$WERSJA" "$ZRODLO")"
  done
  ZALEZNOSCI_PRZEPISU=()
  # GoogleTest: Debian instaluje jego źródło z pakietem googletest.
  wersja="$(dpkg-query -W -f='${Version}' googletest)"
  katalogi[googletest]="$(zbuduj googletest "$wersja" /usr/src/googletest)"

  # Zestaw: dowiązania do bibliotek tego przebiegu, w katalogu nazwanym od ich kluczy.
  local skrot
  skrot="$(for nazwa in "${!katalogi[@]}"; do echo "$nazwa ${katalogi[$nazwa]}"; done | sort | sha256sum | cut -c1-12)"
  local zestaw="$KATALOG/zestaw-$skrot"
  if [ ! -d "$zestaw" ]; then
    # Katalog tymczasowy tego przebiegu: drugi przebieg w tym samym czasie składa własny, a zestaw, który
    # ten drugi zdążył już przenieść na miejsce, jest taki sam.
    local tymczasowy="$zestaw.tmp.$$"
    rm -rf "$tymczasowy"
    mkdir -p "$tymczasowy"
    for nazwa in "${!katalogi[@]}"; do
      ln -s "${katalogi[$nazwa]}" "$tymczasowy/$nazwa"
    done
    mv -T "$tymczasowy" "$zestaw" 2>/dev/null || rm -rf "$tymczasowy"
  fi
  echo "$zestaw"
}

glowna "$@"; exit $?
