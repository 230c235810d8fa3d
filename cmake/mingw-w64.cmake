# Budowanie dla Windows x86-64 kompilatorami mingw-w64 Debiana z wątkami posix (std::thread, std::mutex).
# Tym samym plikiem budują się zależności (scripts/zaleznosci_windows.sh) i program. Program dostaje
# katalog zbudowanych zależności w ZELVANO_ZALEZNOSCI (ścieżkę wypisuje skrypt); każdy jego podkatalog
# jest prefiksem jednej biblioteki.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVANO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVANO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVANO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVANO_MINGW}-windres)

# Nagłówki i biblioteki tylko z drzewa mingw-w64 (tam też zlib z libz-mingw-w64-dev) i z prefiksów
# zależności, nigdy z systemu budującego; programy (moc, rcc, wine) z systemu budującego.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVANO_MINGW})
if(ZELVANO_ZALEZNOSCI)
  file(GLOB ZELVANO_PREFIKSY LIST_DIRECTORIES true "${ZELVANO_ZALEZNOSCI}/*")
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZELVANO_PREFIKSY})
  list(APPEND CMAKE_PREFIX_PATH ${ZELVANO_PREFIKSY})
endif()
# Próbne kompilacje CMake wczytują ten plik od nowa: muszą dostać ten sam katalog zależności.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVANO_ZALEZNOSCI)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
