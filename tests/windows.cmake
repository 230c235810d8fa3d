# Testy dla Windows po tabeli testów (CMakeLists.txt): drugie przebiegi programów z tabeli pod innymi
# ustawieniami Wine i testy instalacji (pakiet/windows).

# Uruchamiacz: jednostki systemu z prawdziwym małym programem w miejscu pulpitu (pomocnik_uruchamiacza.exe
# obok testu, w program/).
add_executable(pomocnik_uruchamiacza uruchamiacz/pomocnik_windows.cpp)
target_link_libraries(pomocnik_uruchamiacza PRIVATE zelvano_uruchamiacz_rdzen)
add_dependencies(uruchamiacz_windows_test pomocnik_uruchamiacza zelvano_uruchamiacz)

# Czcionki i powiadomienia jeszcze raz na wtyczce windows, jak w Windows: czcionki wylicza i dobiera GDI
# (Arial z czcionek prefiksu), a ikona powiadomienia szuka emoji także w czcionkach bez konturów, które
# Wine bierze z systemu (jego Noto Color Emoji silnik GDI Qt ma w tablicy znaków, ale nie rysuje: ikona
# zastępcza). test_na_wtyczce_windows(nazwa cel filtr): wpis wine.<cel>.<nazwa>, osobny proces.
function(test_na_wtyczce_windows nazwa cel filtr)
  add_test(NAME wine.${cel}.${nazwa} COMMAND ${cel} --gtest_filter=${filtr})
  set_tests_properties(wine.${cel}.${nazwa} PROPERTIES LABELS windows TIMEOUT 180
    FIXTURES_REQUIRED serwer_dzwieku_wine ENVIRONMENT "QT_QPA_PLATFORM=windows")
endfunction()
test_na_wtyczce_windows(wtyczka_windows motyw_test Czcionki.*)
test_na_wtyczce_windows(wtyczka_windows powiadomienie_test
  PowiadomienieTest.PokazujeTytulTrescIIkoneUGoryNaSrodkuEkranuGlownego:PowiadomienieTest.ObrazekIkony*)
# Ikona narysowana w prawdziwym okienku (jej piksele na zrzucie okienka) z pierwszym powiadomieniem
# usuniętym przed drugim: we własnym procesie, bez okienek innych przypadków.
test_na_wtyczce_windows(ikona_wtyczka_windows powiadomienie_test
  PowiadomienieTest.IkonaWWierszuTresciAScieszkaLamieSiePoSeparatorach)

# Okno ustawień na ekranie laptopa 1366 × 728 (obszar roboczy 1366 × 768 bez paska zadań). Ścieżka opisu
# ekranu bez litery dysku, bo dwukropek dzieli argumenty platformy; Wine bierze ją z dysku Z: katalogu testu.
add_test(NAME wine.ustawienia_test.ekran_laptopa COMMAND ustawienia_test --gtest_filter=Laptop.*)
set_tests_properties(wine.ustawienia_test.ekran_laptopa PROPERTIES LABELS windows TIMEOUT 180
  FIXTURES_REQUIRED serwer_dzwieku_wine RESOURCE_LOCK autostart_wine
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/ustawienia/ekran_laptopa.json")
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
