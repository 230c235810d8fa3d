# Testy jednostek dla Windows: te same pliki *_test.cpp, zbudowane krzyżowo i uruchamiane przez CTest pod
# Wine (wine.sh, własny prefiks w drzewie budowania, platforma Qt offscreen, kilka też na wtyczce windows),
# z tymi samymi pomocami testów i podróbką usługi co w Linuksie (CMakeLists.txt); bez testów, które
# potrzebują narzędzi Linuksa.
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
# test_windows(plik [BLOKADA zasob] biblioteki...): BLOKADA, gdy przypadki testu dzielą coś w prefiksie Wine
# (np. folder Autostart) i nie mogą iść równolegle.
function(test_windows plik)
  cmake_parse_arguments(TEST "" "BLOKADA" "" ${ARGN})
  get_filename_component(nazwa ${plik} NAME_WE)
  add_executable(${nazwa} ${plik})
  target_link_libraries(${nazwa} PRIVATE ${TEST_UNPARSED_ARGUMENTS} zelvano_testy_lekkie)
  set(blokada)
  if(TEST_BLOKADA)
    set(blokada RESOURCE_LOCK ${TEST_BLOKADA})
  endif()
  gtest_discover_tests(${nazwa} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180 NO_PRETTY_VALUES
    PROPERTIES LABELS windows TIMEOUT 180 FIXTURES_REQUIRED serwer_dzwieku_wine ${blokada}
    ENVIRONMENT "PULSE_SERVER=unix:${KATALOG_DZWIEKU_WINE}/pulse.sock")
  set(CELE_UNIT ${CELE_UNIT} ${nazwa} PARENT_SCOPE)
endfunction()

test_windows(magazyn/config_test.cpp               zelvano_magazyn)
test_windows(pulpit/czuwanie_windows_test.cpp     zelvano_pulpit zelvano_adres)
test_windows(pulpit/droga_startu_windows_test.cpp zelvano_pulpit)
test_windows(usluga/dziennik_zdarzen_test.cpp     zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(dzwiek/dzwiek_wav_test.cpp           zelvano_dzwiek)
test_windows(interfejs/jezyk_test.cpp                zelvano_interfejs)
test_windows(pulpit/koniec_sesji_windows_test.cpp zelvano_pulpit)
test_windows(usluga/liczenie_dziennika_test.cpp    zelvano_usluga zelvano_adres)
test_windows(usluga/limit_zapytan_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(widzety/lista_wyboru_test.cpp         zelvano_widzety)
test_windows(interfejs/motyw_test.cpp                zelvano_interfejs)
test_windows(magazyn/nowy_plik_test.cpp            zelvano_magazyn)
test_windows(usluga/odczyt_ilosci_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(usluga/odczyt_statusow_test.cpp      zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(usluga/opis_limitu_test.cpp          zelvano_usluga)
# Przypadki grają naprawdę przez wspólny serwer dźwięku, a test dwóch dźwięków liczy jego strumienie: po jednym.
test_windows(dzwiek/odtwarzacz_dzwieku_test.cpp   BLOKADA dzwiek_wine zelvano_dzwiek winmm)
test_windows(interfejs/powiadomienie_test.cpp        zelvano_interfejs)
test_windows(pulpit/prosba_pelnego_ekranu_windows_test.cpp zelvano_pulpit)
test_windows(usluga/rytm_petli_test.cpp           zelvano_usluga zelvano_adres)
test_windows(ustawienia/start_po_zalogowaniu_windows_test.cpp BLOKADA autostart_wine
  zelvano_ustawienia zelvano_adres zelvano_testy_podrobka ole32 uuid shell32 advapi32)
# Zapis okna ustawień ustawia też start po zalogowaniu, czyli skrót w folderze Autostart prefiksu, który
# sprawdzają testy startu po zalogowaniu: obie grupy pod jedną blokadą.
test_windows(ustawienia/ustawienia_test.cpp BLOKADA autostart_wine zelvano_ustawienia zelvano_adres zelvano_testy_podrobka)
test_windows(magazyn/zapis_ustawien_test.cpp       zelvano_magazyn)
test_windows(usluga/zapytanie_api_test.cpp        zelvano_usluga zelvano_adres zelvano_testy_podrobka)
test_windows(pulpit/zelvano_menu_test.cpp         zelvano_pulpit zelvano_adres zelvano_testy_podrobka)
test_windows(pulpit/zelvano_odswiezanie_test.cpp  zelvano_pulpit zelvano_adres zelvano_testy_podrobka)
test_windows(pulpit/zelvano_okno_test.cpp         zelvano_pulpit zelvano_adres)
test_windows(pulpit/zelvano_test.cpp              zelvano_pulpit zelvano_adres)
# Uruchamiacz: jednostki systemu z prawdziwym małym programem w miejscu pulpitu (pomocnik_uruchamiacza.exe
# obok testu, w program/).
# Przypadki z całym uruchamiaczem dzielą prawdziwy folder użytkownika prefiksu.
test_windows(uruchamiacz/uruchamiacz_windows_test.cpp BLOKADA folder_uzytkownika_wine zelvano_uruchamiacz_rdzen)
add_executable(pomocnik_uruchamiacza uruchamiacz/pomocnik_windows.cpp)
target_link_libraries(pomocnik_uruchamiacza PRIVATE zelvano_uruchamiacz_rdzen)
add_dependencies(uruchamiacz_windows_test pomocnik_uruchamiacza zelvano_uruchamiacz)

# Czcionki i powiadomienia jeszcze raz na wtyczce windows, jak w Windows: czcionki wylicza i dobiera GDI
# (Arial z czcionek prefiksu), a ikona powiadomienia szuka emoji także w czcionkach bez konturów, które
# Wine bierze z systemu.
function(test_na_wtyczce_windows cel filtr)
  add_test(NAME wine.${cel}.wtyczka_windows COMMAND ${cel} --gtest_filter=${filtr})
  set_tests_properties(wine.${cel}.wtyczka_windows PROPERTIES LABELS windows TIMEOUT 180
    FIXTURES_REQUIRED serwer_dzwieku_wine ENVIRONMENT "QT_QPA_PLATFORM=windows")
endfunction()
test_na_wtyczce_windows(motyw_test Czcionki.*)
test_na_wtyczce_windows(powiadomienie_test PowiadomienieTest.PokazujeTytulTrescIIkoneUGoryNaSrodkuEkranuGlownego)

# Okno ustawień na ekranie laptopa 1366 × 728 (obszar roboczy 1366 × 768 bez paska zadań). Ścieżka opisu
# ekranu bez litery dysku, bo dwukropek dzieli argumenty platformy; Wine bierze ją z dysku Z: katalogu testu.
add_test(NAME wine.ustawienia_test.ekran_laptopa COMMAND ustawienia_test --gtest_filter=Laptop.*)
set_tests_properties(wine.ustawienia_test.ekran_laptopa PROPERTIES LABELS windows TIMEOUT 180
  FIXTURES_REQUIRED serwer_dzwieku_wine RESOURCE_LOCK autostart_wine
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/ustawienia/ekran_laptopa.json")
target_sources(ustawienia_test PRIVATE ustawienia/okno_ustawien_fixture.cpp ustawienia/ustawienia_statusy_test.cpp
  ustawienia/ustawienia_token_test.cpp ustawienia/ustawienia_zapis_test.cpp)
add_custom_target(testy_unit DEPENDS ${CELE_UNIT} zelvano_uruchamiacz)

# Instalacja dla Windows (pakiet/windows): rozłożenie i tablice importów bez Wine, zip, a pod Wine instalator
# w cichym trybie w świeżym prefiksie (instalacja, aktualizacja, działający program, deinstalacja).
add_executable(pomocnik_instalatora instalator/pomocnik_instalatora.cpp)
target_link_libraries(pomocnik_instalatora PRIVATE zelvano_ustawienia ole32 uuid shell32)
add_dependencies(testy_unit pomocnik_instalatora)
set(TEST_INSTALATORA ${CMAKE_CURRENT_SOURCE_DIR}/instalator/instalator_test.py)
set(ARGUMENTY_TESTU_INSTALATORA
  --budowanie ${CMAKE_BINARY_DIR} --zrodla ${CMAKE_SOURCE_DIR} --wersja ${PROJECT_VERSION}
  --autor ${ZELVANO_AUTOR} --program-menu ${PROGRAM_MENU} --objdump ${CMAKE_OBJDUMP} --cmake ${CMAKE_COMMAND}
  --czas-zrodel ${ZELVANO_CZAS_ZRODEL})
if(ZELVANO_INSTALATOR)
  list(APPEND ARGUMENTY_TESTU_INSTALATORA --instalator ${ZELVANO_INSTALATOR} --zip ${ZELVANO_ZIP}
    --rozlozenie ${ZELVANO_ROZLOZENIE} --skrypt-nsis ${ZELVANO_SKRYPT_NSIS} --lista ${ZELVANO_LISTA_PLIKOW}
    --obraz ${ZELVANO_OBRAZ_INSTALATORA}
    --pomocnik $<TARGET_FILE:pomocnik_instalatora>)
endif()
foreach(przypadek rozlozenie importy zip wine)
  add_test(NAME instalator.${przypadek}
    COMMAND python3 ${TEST_INSTALATORA} ${przypadek} ${ARGUMENTY_TESTU_INSTALATORA})
  set_tests_properties(instalator.${przypadek} PROPERTIES LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
set_tests_properties(instalator.wine PROPERTIES TIMEOUT 600 RESOURCE_LOCK prefiks_instalatora)
