# Budowanie dla Windows x86-64 (toolchain cmake/mingw-w64.cmake):
#
#   bash scripts/zaleznosci_windows.sh                 # wypisuje katalog zestawu zależności
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DZELVANO_ZALEZNOSCI=<ten katalog>
#
# Wszystkie programy (uruchamiacz zelvano.exe, pulpit zelvano-pulpit.exe, testy) lądują w build-windows/program/ razem z tym, czego potrzebują
# do startu: biblioteki Qt, wtyczki platformy (windows; offscreen dla testów), stylu i formatu ico,
# polskie tłumaczenie Qt, biblioteki uruchomieniowe mingw-w64 i zlib oraz qt.conf, który każe Qt szukać
# wtyczek i tłumaczeń obok programu.
if(NOT ZELVANO_ZALEZNOSCI OR NOT IS_DIRECTORY "${ZELVANO_ZALEZNOSCI}/qt")
  message(FATAL_ERROR "ZELVANO_ZALEZNOSCI: podaj katalog wypisany przez scripts/zaleznosci_windows.sh")
endif()
# Nowy zestaw zależności (inny klucz biblioteki, np. po zmianie jej przepisu) w istniejącym drzewie
# budowania: wyniki find_package ze starego zestawu wypadają z pamięci CMake, inaczej program dalej
# linkowałby się ze starymi bibliotekami.
if(DEFINED CACHE{ZELVANO_ZALEZNOSCI_UZYTE} AND NOT ZELVANO_ZALEZNOSCI_UZYTE STREQUAL ZELVANO_ZALEZNOSCI)
  get_cmake_property(zmienne_pamieci CACHE_VARIABLES)
  foreach(zmienna IN LISTS zmienne_pamieci)
    string(FIND "${${zmienna}}" "${ZELVANO_ZALEZNOSCI_UZYTE}" miejsce)
    if(NOT miejsce EQUAL -1)
      unset(${zmienna} CACHE)
    endif()
  endforeach()
  message(STATUS "Nowy zestaw zależności Windows: ${ZELVANO_ZALEZNOSCI}")
endif()
set(ZELVANO_ZALEZNOSCI_UZYTE "${ZELVANO_ZALEZNOSCI}" CACHE INTERNAL "Zestaw zależności ostatniej konfiguracji")
set(QT_HOST_PATH /usr CACHE PATH "Qt systemu budującego (moc, rcc, uic)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Pakiety CMake Qt systemu budującego")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
# Funkcje POSIX bezpieczne dla wątków z nagłówków mingw-w64 (localtime_r przez localtime_s).
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# Ochrona stosu i _FORTIFY_SOURCE (opcje kompilacji w CMakeLists.txt) mają w mingw-w64 funkcje w libssp.
link_libraries(ssp)
set(ZELVANO_PROGRAM_WINDOWS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# Rozłożenie obok programu: to, co Windows ładuje przy starcie, w wersjach tego zestawu zależności.
set(QT_WINDOWS "${ZELVANO_ZALEZNOSCI}/qt")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(KATALOG_GCC_WINDOWS "${LIBSTDCXX_DLL}" DIRECTORY)
file(COPY
  ${QT_WINDOWS}/bin/Qt6Core.dll ${QT_WINDOWS}/bin/Qt6Gui.dll ${QT_WINDOWS}/bin/Qt6Widgets.dll
  ${QT_WINDOWS}/bin/Qt6Test.dll
  ${KATALOG_GCC_WINDOWS}/libstdc++-6.dll ${KATALOG_GCC_WINDOWS}/libgcc_s_seh-1.dll
  ${KATALOG_GCC_WINDOWS}/libssp-0.dll
  /usr/${ZELVANO_MINGW}/lib/libwinpthread-1.dll /usr/${ZELVANO_MINGW}/lib/zlib1.dll
  /usr/share/qt6/translations/qtbase_pl.qm
  DESTINATION ${ZELVANO_PROGRAM_WINDOWS})
foreach(wtyczka platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
  get_filename_component(katalog_wtyczki ${wtyczka} DIRECTORY)
  file(COPY ${QT_WINDOWS}/plugins/${wtyczka} DESTINATION ${ZELVANO_PROGRAM_WINDOWS}/${katalog_wtyczki})
endforeach()
file(WRITE ${ZELVANO_PROGRAM_WINDOWS}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = .\n")

# Wydawca: "Wydawca" w "Aplikacje i funkcje" (instalator), firma i prawa autorskie we właściwościach plików
# programów. Zastępczy jak w pakiecie Debiana; przed publikacją podać właściwego (docs/budowanie.md).
set(ZELVANO_AUTOR "Zelvano maintainers" CACHE STRING "Autor programu")
if(ZELVANO_AUTOR STREQUAL "Zelvano maintainers")
  message(STATUS "Wydawca zastępczy (${ZELVANO_AUTOR}): przed publikacją podaj -DZELVANO_AUTOR=...")
endif()

# Program okienkowy (bez konsoli) z ikoną, opisem pliku i manifestem pod nazwą pliku nazwa (bez .exe):
# Eksplorator i mikser głośności pokazują "Zelvano" (waveOut sam strumienia nie nazywa).
function(zelvano_program_windows cel nazwa)
  string(REPLACE "." "," WERSJA_RC "${PROJECT_VERSION}.0")
  set(IKONA_RC "${CMAKE_SOURCE_DIR}/data/ikona.ico")
  set(NAZWA_RC "${nazwa}")
  set(WERSJA_MANIFESTU "${PROJECT_VERSION}.0")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zelvano.manifest.in ${CMAKE_BINARY_DIR}/${nazwa}.manifest @ONLY)
  set(MANIFEST_RC "${CMAKE_BINARY_DIR}/${nazwa}.manifest")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zelvano.rc.in ${CMAKE_BINARY_DIR}/${nazwa}.rc @ONLY)
  target_sources(${cel} PRIVATE ${CMAKE_BINARY_DIR}/${nazwa}.rc)
  # WinMain programu okienkowego woła main() (Qt6::EntryPoint, dołączany przez Qt6::Core).
  set_target_properties(${cel} PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME ${nazwa})
endfunction()

# Dane pulpitu obok niego, jak w instalacji (data\noty.wav, data\ikona.ico); uruchamiacz kopiuje je stąd
# do folderu użytkownika. Kopiowane przy budowaniu, więc zmiana w data/ trafia tu bez nowej konfiguracji.
add_custom_target(zelvano_dane_windows ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVANO_PROGRAM_WINDOWS}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/data/noty.wav ${CMAKE_SOURCE_DIR}/data/ikona.ico
          ${ZELVANO_PROGRAM_WINDOWS}/data/
  VERBATIM)
