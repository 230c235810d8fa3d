# Testy jednostek dla Windows: te same pliki *_test.cpp, zbudowane krzyżowo i uruchamiane przez CTest pod
# Wine (wine.sh, własny prefiks w drzewie budowania, platforma Qt offscreen), z tymi samymi pomocami
# testów i podróbką usługi co w Linuksie (CMakeLists.txt); bez testów, które potrzebują narzędzi Linuksa.
set(ZELVANO_PREFIKS_WINE ${CMAKE_BINARY_DIR}/wine/prefiks)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/wine.sh ${ZELVANO_PREFIKS_WINE})

# Serwer dźwięku z pustym wyjściem na czas testów: przez niego waveOut pod Wine gra naprawdę.
set(KATALOG_DZWIEKU_WINE ${CMAKE_BINARY_DIR}/wine/dzwiek)
add_test(NAME wine.serwer_dzwieku_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/serwer_dzwieku_wine.sh start ${KATALOG_DZWIEKU_WINE})
add_test(NAME wine.serwer_dzwieku_stop
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/serwer_dzwieku_wine.sh stop ${KATALOG_DZWIEKU_WINE})
set_tests_properties(wine.serwer_dzwieku_start PROPERTIES
  FIXTURES_SETUP serwer_dzwieku_wine LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 30)
set_tests_properties(wine.serwer_dzwieku_stop PROPERTIES
  FIXTURES_CLEANUP serwer_dzwieku_wine LABELS windows TIMEOUT 30)

# Serwer Wine i jego usługi przed testami, poza potokami CTest (zob. wine_sesja.sh); ta sama oprawa co
# serwer dźwięku, więc każdy test jej wymaga.
add_test(NAME wine.sesja_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_sesja.sh start ${ZELVANO_PREFIKS_WINE})
add_test(NAME wine.sesja_stop
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_sesja.sh stop ${ZELVANO_PREFIKS_WINE})
set_tests_properties(wine.sesja_start PROPERTIES FIXTURES_SETUP serwer_dzwieku_wine LABELS windows TIMEOUT 180)
set_tests_properties(wine.sesja_stop PROPERTIES FIXTURES_CLEANUP serwer_dzwieku_wine LABELS windows TIMEOUT 30)

set(CELE_UNIT)
function(test_windows plik)
  get_filename_component(nazwa ${plik} NAME_WE)
  add_executable(${nazwa} ${plik})
  target_link_libraries(${nazwa} PRIVATE ${ARGN} zelvano_testy_lekkie)
  gtest_discover_tests(${nazwa} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180 NO_PRETTY_VALUES
    PROPERTIES LABELS windows TIMEOUT 180 FIXTURES_REQUIRED serwer_dzwieku_wine
    ENVIRONMENT "PULSE_SERVER=unix:${KATALOG_DZWIEKU_WINE}/pulse.sock")
  set(CELE_UNIT ${CELE_UNIT} ${nazwa} PARENT_SCOPE)
endfunction()

test_windows(config_test.cpp               zelvano_magazyn)
test_windows(czuwanie_windows_test.cpp     zelvano_pulpit)
test_windows(dzwiek_wav_test.cpp           zelvano_dzwiek)
test_windows(jezyk_test.cpp                zelvano_wspolne)
test_windows(koniec_sesji_windows_test.cpp zelvano_pulpit)
test_windows(limit_zapytan_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(lista_wyboru_test.cpp         zelvano_widzety)
test_windows(motyw_test.cpp                zelvano_wspolne)
test_windows(nowy_plik_test.cpp            zelvano_magazyn)
test_windows(odczyt_ilosci_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(odczyt_statusow_test.cpp      zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(opis_limitu_test.cpp          zelvano_usluga)
test_windows(odtwarzacz_dzwieku_test.cpp   zelvano_dzwiek winmm)
test_windows(powiadomienie_test.cpp        zelvano_wspolne)
test_windows(start_po_zalogowaniu_windows_test.cpp zelvano_ustawienia ole32 uuid shell32)
test_windows(ustawienia_test.cpp           zelvano_ustawienia zelvano_adres zelvano_testy_podrobka)
test_windows(zapis_ustawien_test.cpp       zelvano_magazyn)
test_windows(zapytanie_api_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(zelvano_menu_test.cpp         zelvano_pulpit zelvano_adres zelvano_testy_podrobka)
test_windows(zelvano_odswiezanie_test.cpp  zelvano_pulpit zelvano_adres zelvano_testy_podrobka)
test_windows(zelvano_okno_test.cpp         zelvano_pulpit zelvano_adres)
test_windows(zelvano_test.cpp              zelvano_pulpit zelvano_adres)
add_custom_target(testy_unit DEPENDS ${CELE_UNIT})
