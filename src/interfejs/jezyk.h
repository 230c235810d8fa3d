#pragma once
// Język interfejsu: teksty samego Qt (menu podręczne pól, przyciski okien standardowych) po polsku,
// jak reszta programu, bez względu na ustawienia regionalne sesji.

class QCoreApplication;

namespace jezyk {

// Nazwa tłumaczenia Qt w katalogu tłumaczeń Qt (QLibraryInfo::TranslationsPath).
inline constexpr const char* tlumaczenie_qt = "qtbase_pl";

// Wczytuje polskie tłumaczenie Qt i instaluje je w aplikacji; tłumaczenie żyje do końca procesu. Wołane raz,
// po utworzeniu aplikacji, przed pierwszym oknem. false, gdy pliku tłumaczenia nie ma albo się nie wczytał:
// teksty Qt zostają wtedy angielskie, a program działa dalej (nic nie wypisuje).
bool zastosuj(QCoreApplication& aplikacja);

}  // namespace jezyk
