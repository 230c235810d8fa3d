# Testy dla Windows pod Wine: programy z tabeli testów (CMakeLists.txt), zbudowane krzyżowo i uruchamiane
# przez CTest pod Wine (wine.sh, własny prefiks w drzewie budowania, platforma Qt offscreen, kilka też na
# wtyczce windows), z tymi samymi pomocami testów i podróbką usługi co w Linuksie. Tu to, co musi stać przed
# tabelą: Wine jako emulator programów testów, serwer Wine i serwer dźwięku, których wymaga każdy test.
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
