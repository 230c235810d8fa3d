// Stałe teksty programu w jednej tabeli, każdy zapisany tu dosłownie: tytuły, etykiety, pozycje menu,
// podpowiedzi, wybory, nazwy obiektów widżetów, powiadomienia, linie dziennika, nazwy kolumn i wiersz
// domyślny pliku ustawień. Teksty są zbierane z prawdziwego kodu (zbudowane okna, otwarte okno ustawień,
// zapis, liczenie wobec podróbki usługi i adresu bez usługi), więc zmiana jednej litery w programie
// psuje ten test, a nie przechodzi z nim razem.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "uruchamiacz.h"
#include "czekanie.h"
#include "dziennik.h"
#include "falszywy_baselinker.h"
#include "limit_zapytan.h"
#include "odczyt_ilosci.h"
#include "odczyt_statusow.h"
#include "pomoce.h"
#include "powiadomienie.h"
#include "ustawienia.h"
#include "zapytanie_api.h"
#include "zelvano.h"

namespace {

namespace fb = falszywy_baselinker;
using config::Klucz;

// Miejsce tekstu -> tekst widziany w działającym programie.
using Widziane = std::map<std::string, QString>;

// Joins log lines with " | ". The separator depends only on whether the result is still empty, so
// an empty vector gives an empty string. A leading empty line adds nothing, and the line after it
// gets no separator.
QString polacz(const std::vector<std::string>& linie) {
    QString wynik;
    for (const std::string& l : linie) {
        wynik += (wynik.isEmpty() ? "" : " | ") + QString::fromStdString(l);
    }
    return wynik;
}

// Wartość jednego zapytania SQL (kolumny złączone " | ") wprost z pliku, z pominięciem programu.
QString z_pliku(const char* sql) {
    // Opens the settings file read-only, so this check can neither create the file nor change what
    // the program wrote. If the file is missing, the open fails and the result is an empty string.
    sqlite3* db = nullptr;
    QStringList wynik;
    if (sqlite3_open_v2("zelvano.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // A length of -1 makes SQLite read the statement up to its terminating NUL.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Every column of every row goes into one flat list, so rows are not marked apart
                // from columns. For example, "SELECT * FROM ustawienia" on a single row gives its
                // fifteen values in column order.
                for (int k = 0; k < sqlite3_column_count(st); ++k) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, k));
                    // A NULL column comes back as a null pointer and is written as "NULL". This
                    // keeps it distinct from an empty text value, which appears as nothing between
                    // two separators, as the token column does in the expected "plik: wiersz".
                    wynik.append(QString::fromUtf8(t ? t : "NULL"));
                }
            }
        }
        // sqlite3_finalize on a statement that failed to prepare (still nullptr) does nothing, so
        // it can sit outside the prepare check.
        sqlite3_finalize(st);
    }
    // SQLite asks that the handle be closed even when opening failed, so the close sits outside
    // the open check. Closing a nullptr handle does nothing.
    sqlite3_close(db);
    return wynik.join(" | ");
}

// Each helper below fills the shared Widziane map under its own keys and deletes the global
// windows it built, so the next helper starts from a rebuilt window. The fixture members at the
// end are shared by all helpers.
class Teksty : public ::testing::Test {
protected:
    // Waits inside the code under test go through czekanie's sleeper, so a no-op sleeper makes
    // them return at once. The fake server gets the konto handler before any helper opens a window
    // that asks it for data.
    void SetUp() override {
        czekanie::ustaw_usypiacz([](std::chrono::milliseconds) {});
        serwer.wskaz();
        serwer.ustaw_obsluge(konto);
    }

    // The fake account answers the status-list method with two statuses, id 17 "Nowe" and id 3
    // "Wysłane", and gives every other method an empty page of orders. This is where "Pobrane
    // statusy: [Nowe id>17, Wysłane id>3]" and the combo choices in the table come from.
    static fb::Odpowiedz konto(const fb::Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{"17", fb::napis("Nowe")}, {"3", fb::napis("Wysłane")}});
        }
        return fb::strona_zamowien({});
    }

    // Deleting a nullptr window does nothing, so TearDown works whether or not a helper already
    // deleted the window. okno_root is set back to nullptr after deletion so later code does not
    // see a dangling pointer. The endpoint is restored because one helper switches it to an
    // address with no service.
    void TearDown() override {
        delete ustawienia::okno_ustawienia;
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;
        czekanie::ustaw_usypiacz(nullptr);
        zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
    }

    // Powiadomienia od ostatniego razu jako "tytuł / treść".
    QStringList zabierz_toasty() {
        // Each call hands over the notifications gathered since the previous call. Callers often
        // call it once and ignore the result, just to drop earlier notifications, so the next read
        // covers only one action.
        QStringList t;
        for (const auto& [tytul, tresc] : powiadomienia.zabierz()) {
            t.append(tytul + " / " + tresc);
        }
        return t;
    }

    // Plik ustawień: linie dziennika magazynu przy każdej operacji, kolumny i wiersz domyślny.
    void magazyn(Widziane& w) {
        // Clears the captured log, runs one operation and returns only the lines it wrote. Each
        // key therefore holds the output of a single call, not an accumulation.
        auto linie = [&](const std::function<void()>& operacja) {
            dziennik.wyczysc();
            operacja();
            return polacz(dziennik.linie());
        };
        // Katalog w miejscu pliku: pliku nie da się otworzyć. ("Błąd zapisu tokena" okna ustawień pisze tylko
        // zapis bez pola tokena, czego z okna nie da się zrobić: nie ma go w tabeli.)
        std::filesystem::create_symlink("nie-ma/zelvano.db", "zelvano.db");
        // The order matters here. The dangling link is removed before the directory takes its
        // place, and the three calls after the directory case reuse that same unopenable path.
        w["magazyn: dowiązanie bez celu, tworzenie_bazy"] = linie([] { config::tworzenie_bazy(); });
        std::filesystem::remove("zelvano.db");
        std::filesystem::create_directory("zelvano.db");
        w["magazyn: katalog w miejscu pliku, tworzenie_bazy"] = linie([] { config::tworzenie_bazy(); });
        // zapis_razem, odczyt_bazy, dodanie_pozycji and dodanie_kolejnych each meet the directory
        // in place of the file, so each records its own failure line.
        w["magazyn: nie da się otworzyć, zapis razem"] =
            linie([] { config::zapis_razem({{Klucz::status_1, "x"}}); });
        w["magazyn: nie da się otworzyć, odczyt"] = linie([] { config::odczyt_bazy(Klucz::token); });
        w["magazyn: nie da się otworzyć, dodanie_pozycji"] = linie([] { config::dodanie_pozycji(Klucz::token, "x"); });
        w["magazyn: nie da się otworzyć, dodanie_kolejnych"] =
            linie([] { config::dodanie_kolejnych(Klucz::odczekanie, "5"); });
        // std::filesystem::remove deletes the empty directory, so tworzenie_bazy below starts with
        // no file at all.
        std::filesystem::remove("zelvano.db");
        // The key uses the enumerator's integer value, so the table entries "problem 0" to
        // "problem 8" depend on this enum's order as well as on its texts.
        for (const auto problem : {config::Problem::zajety, config::Problem::nieczytelny, config::Problem::uszkodzony,
                                   config::Problem::tylko_do_odczytu, config::Problem::brak_miejsca,
                                   config::Problem::bez_ustawien, config::Problem::nie_zwykly_plik,
                                   config::Problem::cudzy_plik, config::Problem::inny}) {
            // tekst_problemu is called directly rather than through a failing operation, so even
            // problems that are hard to provoke on disk have their text checked.
            w["magazyn: problem " + std::to_string(static_cast<int>(problem))] =
                QString::fromStdString(std::string(config::tekst_problemu(problem)));
        }
        // The first creation reports success. The second call on the same file gives the "already
        // exists" line, and the dodanie_kolejnych pair below shows the same thing for a column.
        w["magazyn: tworzenie_bazy"] = linie([] { config::tworzenie_bazy(); });
        w["magazyn: tworzenie_bazy drugi raz"] = linie([] { config::tworzenie_bazy(); });
        w["magazyn: dodanie_kolejnych odczekanie"] = linie([] { config::dodanie_kolejnych(Klucz::odczekanie, "5"); });
        w["magazyn: dodanie_kolejnych drugi raz"] = linie([] { config::dodanie_kolejnych(Klucz::odczekanie, "5"); });
        w["magazyn: dodanie_kolejnych limit_zapytan"] =
            linie([] { config::dodanie_kolejnych(Klucz::limit_zapytan, "60"); });
        // dodanie_pozycji writes two lines, so this key expects both joined: "Kolumna status_1_id
        // istnieje | Zapisano tresc 17".
        w["magazyn: dodanie_pozycji"] = linie([] { config::dodanie_pozycji(Klucz::status_1_id, "17"); });
        // Only odczekanie and limit_zapytan were added above, so the expected column list stops at
        // limit_zapytan. The two login columns show up only in the key-name list below.
        w["plik: kolumny"] = z_pliku("SELECT name FROM pragma_table_info('ustawienia')");
        w["plik: tabela"] = z_pliku("SELECT name FROM sqlite_master");
        // This reads the single settings row. The expected row shows an empty token, NIEAKTYWNE
        // names, 17 as status_1_id, TAK sounds, and 5 and 60 in the last two columns.
        w["plik: wiersz"] = z_pliku("SELECT * FROM ustawienia");
        QStringList klucze;
        // The loop walks the enum by integer from token to pelny_ekran_po_zalogowaniu, so it
        // assumes the values between them are contiguous. The table expects seventeen names.
        for (int k = static_cast<int>(Klucz::token); k <= static_cast<int>(Klucz::pelny_ekran_po_zalogowaniu); ++k) {
            klucze.append(QString::fromUtf8(config::nazwa(static_cast<Klucz>(k))));
        }
        w["magazyn: nazwy kluczy"] = klucze.join(" | ");
    }

    // Okno główne, menu i okno o autorze.
    void okno_glowne(Widziane& w) {
        // zbuduj_okno sets zelvano::okno_root, which the next line reads.
        zelvano::zbuduj_okno();
        QMainWindow* okno = zelvano::okno_root;
        w["okno: tytuł"] = okno->windowTitle();
        w["okno: nazwa"] = okno->objectName();
        w["okno: wnętrze"] = okno->centralWidget()->objectName();
        // There are four tiles, numbered 1 to 4. A missing frame is written as "<brak>", so a
        // renamed object shows up as a text mismatch instead of a crash.
        for (int n = 1; n <= 4; ++n) {
            const std::string k = "kafelek " + std::to_string(n) + ": ";
            auto* ramka = okno->findChild<QWidget*>(QString("ramka_status_%1").arg(n));
            w[k + "ramka"] = ramka ? ramka->objectName() : "<brak>";
            w[k + "belka"] = zelvano::status_label(n)->objectName() + " \"" + zelvano::status_label(n)->text() + "\"";
            w[k + "liczba"] =
                zelvano::status_label_ilosc(n)->objectName() + " \"" + zelvano::status_label_ilosc(n)->text() + "\"";
        }
        // The fifth label lives in the status bar. It is found by object name, and a missing one
        // is recorded as "<brak>".
        auto* pasek = okno->findChild<QLabel*>("status_label_5");
        w["pasek stanu: etykieta"] = pasek ? pasek->objectName() + " \"" + pasek->text() + "\"" : "<brak>";
        w["pasek stanu: wartość"] =
            zelvano::status_label_ilosc_5->objectName() + " \"" + zelvano::status_label_ilosc_5->text() + "\"";
        w["menu: pasek"] = okno->menuBar()->objectName();
        auto* pozycje = okno->findChild<QMenu*>("pozycje");
        w["menu: Opcje"] = pozycje ? pozycje->objectName() + " \"" + pozycje->title() + "\"" : "<brak>";
        QStringList akcje;
        // Separators are recorded as "---". A missing menu gives an empty list, which then fails
        // against the expected "Ustawienia | Wł/Wył pełen ekran | --- | Autor".
        for (QAction* a : pozycje ? pozycje->actions() : QList<QAction*>{}) {
            akcje.append(a->isSeparator() ? "---" : a->text());
        }
        w["menu: pozycje"] = akcje.join(" | ");

        // The check is queued before zelvano::autor() is called, so it runs from the event loop
        // while the box is up. It polls every 20 ms until the active modal widget is a visible
        // QMessageBox, records the box, then clicks OK so that autor() can return.
        QTimer::singleShot(0, [&w] {
            std::function<void()> zobacz = [&w, &zobacz] {
                auto* o = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!o || !o->isVisible()) {
                    QTimer::singleShot(20, zobacz);
                    return;
                }
                w["autor: nazwa i tytuł"] = o->objectName() + " \"" + o->windowTitle() + "\"";
                w["autor: treść"] = o->text();
                o->button(QMessageBox::Ok)->click();
            };
            zobacz();
        });
        zelvano::autor();
    }

    // Okno ustawień: otwarte przy pobranej liście, zapisane, zapisane przy zablokowanym pliku, otwarte bez pliku.
    void okno_ustawien(Widziane& w) {
        // Jak po starcie programu: kolumny startu po zalogowaniu są.
        config::dodanie_kolejnych(Klucz::uruchamiaj_po_zalogowaniu, "NIE");
        // The two login columns are created up front so the settings window can read them. The
        // token "tok" makes the window ask the fake server for the status list.
        config::dodanie_kolejnych(Klucz::pelny_ekran_po_zalogowaniu, "NIE");
        config::dodanie_pozycji(Klucz::token, "tok");
        dziennik.wyczysc();
        // Opening the window sets ustawienia::okno_ustawienia and writes the "Pobrane" line. The
        // assert stops this helper if no window was created.
        ustawienia::ustawienia_proces();
        QWidget* okno = ustawienia::okno_ustawienia;
        ASSERT_NE(okno, nullptr);
        w["ustawienia: nazwa i tytuł"] = okno->objectName() + " \"" + okno->windowTitle() + "\"";
        std::vector<std::string> pobrane;
        // Only lines starting with "Pobrane" are kept, so other lines written while the window
        // opens do not enter this key.
        for (const std::string& l : dziennik.linie()) {
            if (l.starts_with("Pobrane")) {
                pobrane.push_back(l);
            }
        }
        w["ustawienia: linia po pobraniu"] = polacz(pobrane);
        for (const char* nazwa : {"frame_token", "frame_status_1", "frame_status_2", "frame_status_3", "frame_status_4",
                                  "frame_button"}) {
            auto* r = okno->findChild<QGroupBox*>(nazwa);
            w[std::string("ustawienia: ramka ") + nazwa] = r ? r->objectName() + " \"" + r->title() + "\"" : "<brak>";
        }
        // Every named label is recorded under its object name, and unnamed ones are skipped. A
        // newly named label therefore lands in the map without a table row and fails the final
        // check.
        for (QLabel* l : okno->findChildren<QLabel*>()) {
            if (!l->objectName().isEmpty()) {
                w["ustawienia: etykieta " + l->objectName().toStdString()] = l->text();
            }
        }
        QWidget* pola[] = {ustawienia::token_label_entry,        ustawienia::odczekanie_label_1_combo,
                           ustawienia::label_1_combo,            ustawienia::label_2_combo,
                           ustawienia::label_3_combo,            ustawienia::label_4_combo,
                           ustawienia::label_1_combo_notyfikacja, ustawienia::label_4_combo_notyfikacja,
                           ustawienia::limit_zapytan_label_1_combo, ustawienia::uruchamiaj_po_zalogowaniu_combo,
                           ustawienia::pelny_ekran_po_zalogowaniu_combo};
        // The bound of 11 matches the pola array, and i + 1 forms the keys "pole 1" to "pole 11"
        // in the same order. For example, index 8 is the limit combo, "pole 9".
        for (int i = 0; i < 11; ++i) {
            // Podpowiedź bez łamania linii (łamanie sprawdza test okna ustawień).
            w["ustawienia: pole " + std::to_string(i + 1)] =
                pola[i]->objectName() + " \"" + QString(pola[i]->toolTip()).replace(u'\n', u' ') + "\"";
        }
        // The format is the current text, then " || ", then all choices. The table expects
        // "NIEAKTYWNE || Nowe id>17 | Wysłane id>3": nothing is selected yet, followed by the two
        // statuses from the konto handler.
        w["ustawienia: wybory statusu"] =
            ustawienia::label_1_combo->currentText() + " || " + pomoce::wybory(ustawienia::label_1_combo).join(" | ");
        w["ustawienia: wybory dźwięku"] = pomoce::wybory(ustawienia::label_1_combo_notyfikacja).join(" | ");
        w["ustawienia: wybory startu po zalogowaniu"] =
            ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText() + " || " +
            pomoce::wybory(ustawienia::uruchamiaj_po_zalogowaniu_combo).join(" | ") + " || " +
            ustawienia::pelny_ekran_po_zalogowaniu_combo->currentText() + " || " +
            pomoce::wybory(ustawienia::pelny_ekran_po_zalogowaniu_combo).join(" | ");
        w["ustawienia: wybory limitu"] =
            ustawienia::limit_zapytan_label_1_combo->currentText() + " || " + pomoce::wybory(ustawienia::limit_zapytan_label_1_combo).join(" | ");
        QStringList przyciski;
        for (const char* nazwa : {"Button_zapisz", "Button_zapisz_zamknij", "Button_anuluj"}) {
            auto* p = okno->findChild<QPushButton*>(nazwa);
            przyciski.append(p ? p->objectName() + " \"" + p->text() + "\"" : "<brak>");
        }
        w["ustawienia: przyciski"] = przyciski.join(" | ");
        // Wklejenie dłuższe, niż mieści pole tokena: pole go nie przyjmuje i mówi dlaczego.
        zabierz_toasty();
        ustawienia::token_label_entry->clear();
        // 40000 characters is more than QLineEdit's default maximum length of 32767, the figure
        // the expected notification quotes. The short qWait lets the notification arrive before it
        // is collected.
        ustawienia::token_label_entry->insert(QString(40000, 'x'));
        QTest::qWait(50);
        w["ustawienia: powiadomienie o za długim tokenie"] = zabierz_toasty().join(" || ");

        dziennik.wyczysc();
        zabierz_toasty();
        // Only status 2 gets index 0. The expected save lines therefore show status 2 saved while
        // statuses 1, 3 and 4 report errors.
        ustawienia::label_2_combo->setCurrentIndex(0);
        QTest::mouseClick(okno->findChild<QPushButton*>("Button_zapisz"), Qt::LeftButton);
        std::vector<std::string> dialog;
        for (const std::string& l : dziennik.linie()) {
            // Only token, status and error lines are kept. The autostart line, which the save also
            // writes, is checked separately from the last log line.
            if (l.starts_with("token ") || l.starts_with("status ") || l.starts_with("Błąd")) {
                dialog.push_back(l);
            }
        }
        w["ustawienia: linie zapisu"] = polacz(dialog);
        // The autostart line is the last line the save writes. The test directory is replaced by
        // "<autostart>" so the text does not depend on where the tests run.
        w["ustawienia: linia startu po zalogowaniu"] = bez_autostartu(dziennik.linie().back());
        w["ustawienia: powiadomienie po zapisie"] = zabierz_toasty().join(" || ");
        {
            // Katalog w miejscu pliku ustawień: każdy zapis zawodzi.
            std::filesystem::remove("zelvano.db");
            // A directory where the file should be makes the next save fail. The failure
            // notification is recorded and the directory is removed so later steps can create the
            // file.
            std::filesystem::create_directory("zelvano.db");
            dziennik.wyczysc();
            QTest::mouseClick(okno->findChild<QPushButton*>("Button_zapisz"), Qt::LeftButton);
            w["ustawienia: powiadomienie o nieudanym zapisie"] = zabierz_toasty().join(" || ");
            std::filesystem::remove("zelvano.db");
        }
        // The first window is deleted before the second opening, which starts with no settings
        // file at all.
        delete ustawienia::okno_ustawienia;

        // With no file, the window opens without a token and the fields show their fallback texts.
        // The table expects " | 5 | 60 | NIE | Nie odczytano statusu | TAK".
        std::filesystem::remove("zelvano.db");
        dziennik.wyczysc();
        ustawienia::ustawienia_proces();
        ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
        std::vector<std::string> bez_tokenu;
        for (const std::string& l : dziennik.linie()) {
            if (l.starts_with("Pobrane")) {
                bez_tokenu.push_back(l);
            }
        }
        w["ustawienia: linia bez tokenu"] = polacz(bez_tokenu);
        w["ustawienia: zastępcze teksty"] = ustawienia::token_label_entry->text() + " | " +
                                            ustawienia::odczekanie_label_1_combo->currentText() + " | " +
                                            ustawienia::limit_zapytan_label_1_combo->currentText() + " | " +
                                            ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText() + " | " +
                                            ustawienia::label_1_combo->currentText() + " | " +
                                            ustawienia::label_1_combo_notyfikacja->currentText();
        // Zapis z samymi zastępstwami nie zapisuje żadnego z nich.
        dziennik.wyczysc();
        // Saving a window whose values were never read from the file must skip those columns. For
        // example, token and limit_zapytan each get a "Nie zapisano kolumny" line.
        QTest::mouseClick(ustawienia::okno_ustawienia->findChild<QPushButton*>("Button_zapisz"), Qt::LeftButton);
        std::vector<std::string> pominiete;
        for (const std::string& l : dziennik.linie()) {
            if (l.starts_with("Nie zapisano kolumny token") || l.starts_with("Nie zapisano kolumny limit")) {
                pominiete.push_back(l);
            }
        }
        w["ustawienia: zapis bez odczytanych wartości"] = polacz(pominiete);
        w["ustawienia: powiadomienie po pominiętych"] = zabierz_toasty().join(" || ");
        delete ustawienia::okno_ustawienia;
    }

    // Katalog autostartu w linii zamieniony na "<autostart>": zależy od katalogu testów.
    static QString bez_autostartu(const std::string& linia) {
        // Every occurrence of the autostart directory path is replaced, both in log lines and in
        // notification text.
        return QString::fromStdString(linia).replace(QString::fromStdString(pomoce::katalog_autostartu().string()),
                                                     "<autostart>");
    }

    // Start po zalogowaniu z okna ustawień: wpis w oknie i na pełnym ekranie, linie dziennika zapisu
    // i usunięcia, powiadomienie, gdy wpisu nie da się zapisać.
    void start_po_zalogowaniu(Widziane& w) {
        // The login columns exist before the window opens, so both login combos start from a
        // stored "NIE".
        config::tworzenie_bazy();
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
        config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
        config::dodanie_kolejnych(Klucz::uruchamiaj_po_zalogowaniu, "NIE");
        config::dodanie_kolejnych(Klucz::pelny_ekran_po_zalogowaniu, "NIE");
        const std::filesystem::path katalog = pomoce::katalog_autostartu();
        // Any entry left from an earlier step is removed, so the first save below creates the
        // entry from nothing.
        std::filesystem::remove_all(katalog);
        const auto zapisz = [&](const char* start, const char* pelny) {
            // Index 0 selects TAK and index 1 selects NIE, matching the choice order "TAK | NIE"
            // the table records for these combos.
            ustawienia::uruchamiaj_po_zalogowaniu_combo->setCurrentIndex(start == std::string("TAK") ? 0 : 1);
            ustawienia::pelny_ekran_po_zalogowaniu_combo->setCurrentIndex(pelny == std::string("TAK") ? 0 : 1);
            dziennik.wyczysc();
            QTest::mouseClick(ustawienia::okno_ustawienia->findChild<QPushButton*>("Button_zapisz"), Qt::LeftButton);
            // If the save writes no line, the key gets an empty string instead of calling back()
            // on an empty list.
            return bez_autostartu(dziennik.linie().empty() ? "" : dziennik.linie().back());
        };
        const auto wpis = [&] {
            // The entry is read whole in binary mode so line endings are compared exactly. A
            // missing file gives an empty string.
            std::ifstream plik(katalog / "zelvano.desktop", std::ios::binary);
            return QString::fromStdString(std::string(std::istreambuf_iterator<char>(plik), {}));
        };
        ustawienia::ustawienia_proces();
        w["start: linia po włączeniu"] = zapisz("TAK", "NIE");
        w["start: wpis"] = wpis();
        w["start: linia po włączeniu z pełnym ekranem"] = zapisz("TAK", "TAK");
        w["start: wpis z pełnym ekranem"] = wpis();
        // Switching start after login off removes the entry written by the previous save. The
        // expected line says the entry was removed.
        w["start: linia po wyłączeniu"] = zapisz("NIE", "TAK");
        std::filesystem::create_directories(katalog);
        // This writes an entry holding only the header line. The next save reports it as not
        // coming from the program and leaves it as it is.
        std::ofstream(katalog / "zelvano.desktop") << "[Desktop Entry]\n";
        w["start: linia przy cudzym wpisie"] = zapisz("NIE", "NIE");
        std::filesystem::remove_all(katalog);
        // A regular file takes the place of the autostart directory, so the directory cannot be
        // created and the save both logs and notifies.
        std::ofstream(katalog) << "plik\n";
        zabierz_toasty();
        w["start: linia, gdy wpisu nie da się zapisać"] = zapisz("TAK", "NIE");
        w["start: powiadomienie, gdy wpisu nie da się zapisać"] = bez_autostartu(zabierz_toasty().join(" || ").toStdString());
        // The blocking file is removed so later helpers do not inherit it.
        std::filesystem::remove(katalog);
        delete ustawienia::okno_ustawienia;
        std::filesystem::remove("zelvano.db");
    }

    // Limit zapytań w oknie ustawień: brak miejsca, przerwa po odmowie, linia o rytmie odświeżania.
    // Godzina następnej próby zmienia się z chwilą, więc jej cyfry zamienia na "gg:mm:ss".
    void limit(Widziane& w) {
        // Only a time at the very end of the text is replaced, because of the $ anchor. An
        // hh:mm:ss elsewhere would stay.
        const auto bez_godziny = [](QString t) {
            return t.replace(QRegularExpression("\\d\\d:\\d\\d:\\d\\d$"), "gg:mm:ss");
        };
        config::tworzenie_bazy();
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
        config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
        limit_zapytan::wyczysc();
        config::dodanie_pozycji(Klucz::token, "tok");
        // A limit of 10 with ten slots taken by the window fills this minute, so opening the
        // window sends no request and reports the limit instead.
        limit_zapytan::ustaw_limit(10);
        for (int i = 0; i < 10; ++i) {
            const auto miejsce = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
        }
        zabierz_toasty();
        dziennik.wyczysc();
        ustawienia::ustawienia_proces();
        std::vector<std::string> pobrane;
        for (const std::string& l : dziennik.linie()) {
            if (l.starts_with("Pobrane")) {
                pobrane.push_back(l);
            }
        }
        w["limit: linia bez pobrania"] = polacz(pobrane);
        w["limit: powiadomienie bez miejsca"] = zabierz_toasty().join(" || ");
        delete ustawienia::okno_ustawienia;

        limit_zapytan::wyczysc();
        // A recorded refusal starts a pause. The window then reports the retry time, which
        // bez_godziny masks.
        limit_zapytan::odmowa("x");
        ustawienia::ustawienia_proces();
        w["limit: powiadomienie w przerwie"] = bez_godziny(zabierz_toasty().join(" || "));
        delete ustawienia::okno_ustawienia;

        limit_zapytan::wyczysc();
        // Twelve loop requests are taken between the start and end of one cycle. The window's
        // description line then reports the refresh interval this implies under the stored limit
        // of 60 and the 5 s setting.
        limit_zapytan::poczatek_cyklu();
        for (int i = 0; i < 12; ++i) {
            const auto miejsce = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
        }
        limit_zapytan::koniec_cyklu();
        ustawienia::ustawienia_proces();
        w["limit: linia o odświeżaniu"] = ustawienia::limit_zapytan_opis->text();
        delete ustawienia::okno_ustawienia;
        zabierz_toasty();

        // Zły token: usługa odpowiada "ERROR", linia pod limitem mówi jej słowami.
        serwer.ustaw_obsluge([](const fb::Zapytanie&) { return fb::blad("Invalid user token"); });
        ustawienia::ustawienia_proces();
        w["limit: linia po odpowiedzi ERROR"] = ustawienia::limit_zapytan_opis->text();
        delete ustawienia::okno_ustawienia;
        serwer.ustaw_obsluge(konto);
        limit_zapytan::wyczysc();

        // Odmowa usługi za limit w cyklu: pasek stanu z godziną następnej próby. Kafelek bez statusu nie pyta
        // usługi, więc kafelek 1 dostaje status.
        config::dodanie_pozycji(config::Klucz::status_1_id, "101");
        config::dodanie_pozycji(config::Klucz::token, "tok");
        // Every request is refused for the limit. update_dane runs on another thread, and the
        // status bar shows the refusal text with its retry time masked.
        serwer.ustaw_obsluge([](const fb::Zapytanie&) { return fb::odmowa_limitu(); });
        zelvano::zbuduj_okno();
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["limit: pasek stanu po odmowie"] = bez_godziny(zelvano::status_label_ilosc_5->text());
        limit_zapytan::wyczysc();
        // When the refusal carries no message, the status bar falls back to its own wording.
        serwer.ustaw_obsluge([](const fb::Zapytanie&) { return fb::odmowa_limitu_bez_komunikatu(); });
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["limit: pasek stanu po odmowie bez komunikatu"] = bez_godziny(zelvano::status_label_ilosc_5->text());
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;
        limit_zapytan::wyczysc();
        serwer.ustaw_obsluge(konto);
        std::filesystem::remove("zelvano.db");
    }

    // Liczenie i lista statusów wobec adresu bez usługi, powiadomienie na ekranie, pasek stanu po cyklu.
    void polaczenie(Widziane& w) {
        // Each update_dane run follows one change to the settings. The status bar text therefore
        // records one case at a time: no token, no statuses, a token containing a newline, then a
        // successful cycle.
        config::tworzenie_bazy();
        zelvano::zbuduj_okno();
        // Nic do policzenia: bez tokenu, bez statusów, z tokenem, którego nie da się wysłać.
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["pasek stanu bez tokenu"] = zelvano::status_label_ilosc_5->text();
        config::dodanie_pozycji(Klucz::token, "tok");
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["pasek stanu bez statusów"] = zelvano::status_label_ilosc_5->text();
        config::dodanie_pozycji(Klucz::status_1_id, "17");
        config::dodanie_pozycji(Klucz::token, "to\nk");
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["pasek stanu z tokenem ze znakiem sterującym"] = zelvano::status_label_ilosc_5->text();
        config::dodanie_pozycji(Klucz::token, "tok");
        pomoce::na_osobnym_watku(zelvano::update_dane);
        w["pasek stanu po udanym cyklu"] = zelvano::status_label_ilosc_5->text();

        fb::Bez_uslugi bez_uslugi;
        // The endpoint is pointed at an address with no service, together with the fake's CA file,
        // so requests fail at the connection.
        zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), fb::Serwer::plik_ca()});
        const auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        const auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik);
        // A successful count is recorded as "<liczba>". It then fails against "Błąd połączenia"
        // instead of passing unnoticed.
        w["kafelek: błąd połączenia"] = QString::fromStdString(blad ? blad->tekst : "<liczba>");
        zabierz_toasty();
        odczyt_statusow::odczyt_statusow_proces();
        w["lista statusów: powiadomienie o błędzie"] = zabierz_toasty().join(" || ");

        // With the shower reset to nullptr, pokaz creates a notification widget on screen, which
        // widoczne_powiadomienia then finds.
        powiadomienie::ustaw_pokazywacz(nullptr);
        powiadomienie::pokaz("Tytuł", "Treść");
        pomoce::czekaj_z_petla_qt([] { return !pomoce::widoczne_powiadomienia().empty(); });
        const auto widoczne = pomoce::widoczne_powiadomienia();
        if (!widoczne.empty()) {
            QStringList nazwy{widoczne[0]->objectName()};
            for (const char* nazwa : {"powiadomienie_ikona", "powiadomienie_tytul", "powiadomienie_tresc"}) {
                auto* l = widoczne[0]->findChild<QLabel*>(nazwa);
                // Ikona jest obrazkiem: jej znak to nazwa etykiety dla czytników ekranu.
                const QString napis = l && l->text().isEmpty() ? l->accessibleName() : l ? l->text() : QString();
                nazwy.append(l ? l->objectName() + " \"" + napis + "\"" : "<brak>");
            }
            w["powiadomienie: nazwy obiektów"] = nazwy.join(" | ");
            // The notification is closed so it does not stay open into the helpers that follow.
            widoczne[0]->close();
        }
    }

    // Linia pętli odświeżania: pierwsze czekanie wraca od razu, drugie stoi do końca procesu.
    void petla(Widziane& w) {
        config::tworzenie_bazy();
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
        config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
        // This state is shared by the log sink, the sleeper and the test thread. All of it is
        // guarded by blokada.
        struct Stan {
            std::mutex blokada;
            std::condition_variable zmiana;
            std::vector<std::string> linie;
            int snow = 0;
        };
        // The state is allocated on the heap and never freed, because the detached loop thread
        // keeps using it after this function returns. The capture-less lambdas reach it through
        // the static reference.
        static Stan& stan = *new Stan;
        // Each log line is stored and every waiter is woken, so the test thread can check its
        // condition again.
        dziennik::ustaw_ujscie([](std::string_view linia) {
            std::lock_guard<std::mutex> lock(stan.blokada);
            stan.linie.emplace_back(linia);
            stan.zmiana.notify_all();
        });
        // The first sleep returns at once, so one pass of the loop finishes. The second sleep
        // waits on a predicate that is always false, which parks the loop thread.
        czekanie::ustaw_usypiacz([](std::chrono::milliseconds) {
            std::unique_lock<std::mutex> lock(stan.blokada);
            if (++stan.snow > 1) {
                stan.zmiana.wait(lock, [] { return false; });
            }
        });
        // The loop thread is detached because it never returns. It stays parked in the second
        // sleep.
        std::thread([] { zelvano::petla_odswiezania([] {}); }).detach();
        std::unique_lock<std::mutex> lock(stan.blokada);
        // The wait lasts at most 5 s for the second sleep. When it returns, the lock is held, so
        // stan.linie is read without the sink writing to it.
        stan.zmiana.wait_for(lock, std::chrono::seconds(5), [] { return stan.snow > 1; });
        std::vector<std::string> linie;
        for (const auto& l : stan.linie) {
            // Column-creation and storage lines written by the settings code are dropped. What
            // remains is the loop's own line, "Pętla".
            if (!l.starts_with("Kolumna") && !l.starts_with("Zapisano")) {
                linie.push_back(l);
            }
        }
        w["pętla: linia po czekaniu"] = polacz(linie);
    }

    // Pełny ekran bez usługi sesji (szyna, pod którą nikt nie słucha): linia o braku czuwania. Koniec od sesji:
    // linia pulpitu (jego obsługa kończy proces, więc sama linia) i linia uruchamiacza, gdy program zginął
    // od sygnału sesji bez własnej obsługi.
    void sesja(Widziane& w) {
        config::tworzenie_bazy();
        dziennik.wyczysc();
        zelvano::zbuduj_okno();
        // Switching to full screen makes the program ask the session for inhibition. With no
        // session service listening, it writes a line, and the wait lasts until the first line
        // appears.
        zelvano::okno_root->setWindowState(Qt::WindowFullScreen);
        pomoce::czekaj_z_petla_qt([&] { return !dziennik.linie().empty(); });
        w["czuwanie: bez usługi sesji"] = polacz(dziennik.linie());
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;

        // This line is built directly from the signal name, because the real handler ends the
        // process.
        w["koniec od sesji: pulpit"] = QString::fromStdString(zelvano::linia_konca_sesji("SIGTERM"));
        const std::filesystem::path program = katalog.sciezka / "usr" / "lib" / "zelvano" / "zelvano";
        std::filesystem::create_directories(program.parent_path());
        // A script that kills itself with SIGTERM stands in for the program. owner_all makes it
        // executable.
        std::ofstream(program) << "#!/bin/sh\nkill -TERM $$\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The launcher path passed in is in the same usr tree as the script, under usr/bin.
        const auto instalacja = uruchamiacz::instalacja_obok(katalog.sciezka / "usr" / "bin" / "zelvano");
        std::filesystem::create_directories("uzytkownik");
        // The key is recorded only if both the lock and the launch succeed. Otherwise the final
        // check reports "koniec od sesji: uruchamiacz" as not seen.
        auto blokada = uruchamiacz::zajmij("uzytkownik");
        if (const auto* b = std::get_if<uruchamiacz::Blokada>(&blokada)) {
            auto uruchomiony = uruchamiacz::uruchom_program(instalacja, "uzytkownik", *b);
            if (const auto* u = std::get_if<uruchamiacz::Uruchomiony>(&uruchomiony)) {
                // After the program ends, the first line of the user log is taken as the
                // launcher's report.
                uruchamiacz::doczekaj(*u, "uzytkownik/zelvano.log");
                std::ifstream plik("uzytkownik/zelvano.log");
                std::string linia;
                std::getline(plik, linia);
                w["koniec od sesji: uruchamiacz"] = QString::fromStdString(linia);
            }
        }
    }

    // katalog.sciezka is the root of the fake install tree in sesja. The other members are the log
    // capture, the fake server and the notification capture used by every helper.
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;
    pomoce::Zapis_powiadomien powiadomienia;
};

// The order of calls matters. magazyn needs to start without a settings file, the main window is
// deleted before the settings window is built, and petla runs last because it leaves a thread
// parked with its own log sink installed.
TEST_F(Teksty, KazdyStalyTekstBajtWBajt) {
    Widziane w;
    magazyn(w);
    okno_glowne(w);
    delete zelvano::okno_root;
    zelvano::okno_root = nullptr;
    okno_ustawien(w);
    start_po_zalogowaniu(w);
    limit(w);
    polaczenie(w);
    sesja(w);
    petla(w);

    // Shared tooltip texts. The status prefix is completed with the tile's ordinal, for example
    // "pierwszym kafelku".
    const QString o_statusie = "Wskaż status którego ilość zamówień chcesz wyświetlić w ";
    const QString o_dzwieku = "Poinformuj mnie dzwiękiem jeśli ilość w statusie zwiększy się przynajmniej o jeden";
    // Every entry must match byte for byte. Keys are the places recorded by the helpers above.
    const std::pair<std::string, QString> oczekiwane[] = {
        // Plik ustawień i linie dziennika magazynu.
        {"magazyn: dowiązanie bez celu, tworzenie_bazy",
         "Plik ustawień zelvano.db jest dowiązaniem do pliku, którego nie ma: ustawień nie da się odczytać ani "
         "zapisać"},
        {"magazyn: katalog w miejscu pliku, tworzenie_bazy",
         "Plik ustawień zelvano.db nie jest zwykłym plikiem (urządzenie, katalog albo potok): ustawień nie da się "
         "w nim zapisać"},
        {"magazyn: nie da się otworzyć, zapis razem",
         "Nie zapisano ustawień: Nie mogę otworzyć pliku ustawień zelvano.db: brak praw do niego albo pliku nie ma"},
        {"magazyn: problem 0", "Plik ustawień zelvano.db jest zajęty przez inny program"},
        {"magazyn: problem 1", "Nie mogę otworzyć pliku ustawień zelvano.db: brak praw do niego albo pliku nie ma"},
        {"magazyn: problem 2", "Plik ustawień zelvano.db jest uszkodzony albo nie jest plikiem ustawień"},
        {"magazyn: problem 3", "Plik ustawień zelvano.db jest tylko do odczytu"},
        {"magazyn: problem 4", "Na dysku nie ma miejsca na zapis pliku ustawień zelvano.db"},
        {"magazyn: problem 5", "W pliku ustawień zelvano.db brakuje tabeli, kolumny albo wiersza ustawień"},
        {"magazyn: problem 6",
         "Plik ustawień zelvano.db to dowiązanie albo urządzenie, a nie zwykły plik tylko dla Ciebie: tokenu w nim "
         "nie zapisuję"},
        {"magazyn: problem 7",
         "Plik ustawień zelvano.db należy do innego użytkownika: tokenu w nim nie zapisuję, bo ten mógłby go "
         "odczytać"},
        {"magazyn: problem 8", "Błąd odczytu albo zapisu pliku ustawień zelvano.db"},
        {"magazyn: nie da się otworzyć, odczyt", "Nie mogę ofczytać kolumny token"},
        {"magazyn: nie da się otworzyć, dodanie_pozycji", "Tabela token istnieje"},
        {"magazyn: nie da się otworzyć, dodanie_kolejnych", "Błąd połączenia z bazą"},
        {"magazyn: tworzenie_bazy", "Utworzono baze konfiguracji prawidłowo"},
        {"magazyn: tworzenie_bazy drugi raz", "Baza już istnieje"},
        {"magazyn: dodanie_kolejnych odczekanie", "Utworzono kolumne odczekanie"},
        {"magazyn: dodanie_kolejnych drugi raz", "Kolumna odczekanie istnieje"},
        {"magazyn: dodanie_kolejnych limit_zapytan", "Utworzono kolumne limit_zapytan"},
        {"magazyn: dodanie_pozycji", "Kolumna status_1_id istnieje | Zapisano tresc 17"},
        {"magazyn: nazwy kluczy",
         "token | status_1 | status_1_id | status_sound_1 | status_2 | status_2_id | status_sound_2 | status_3 | "
         "status_3_id | status_sound_3 | status_4 | status_4_id | status_sound_4 | odczekanie | limit_zapytan | "
         "uruchamiaj_po_zalogowaniu | pelny_ekran_po_zalogowaniu"},
        {"plik: tabela", "ustawienia"},
        {"plik: kolumny",
         "token | status_1 | status_1_id | status_sound_1 | status_2 | status_2_id | status_sound_2 | status_3 | "
         "status_3_id | status_sound_3 | status_4 | status_4_id | status_sound_4 | odczekanie | limit_zapytan"},
        {"plik: wiersz",
         " | NIEAKTYWNE | 17 | TAK | NIEAKTYWNE |  | TAK | NIEAKTYWNE |  | TAK | NIEAKTYWNE |  | TAK | 5 | 60"},
        // Okno główne i menu.
        {"okno: tytuł", "Zelvano"},
        {"okno: nazwa", "okno_root"},
        {"okno: wnętrze", "wnetrze"},
        {"kafelek 1: ramka", "ramka_status_1"},
        {"kafelek 1: belka", "status_label_1 \"NIEAKTYWNE\""},
        {"kafelek 1: liczba", "status_label_ilosc_1 \"..\""},
        {"kafelek 2: ramka", "ramka_status_2"},
        {"kafelek 2: belka", "status_label_2 \"NIEAKTYWNE\""},
        {"kafelek 2: liczba", "status_label_ilosc_2 \"..\""},
        {"kafelek 3: ramka", "ramka_status_3"},
        {"kafelek 3: belka", "status_label_3 \"NIEAKTYWNE\""},
        {"kafelek 3: liczba", "status_label_ilosc_3 \"..\""},
        {"kafelek 4: ramka", "ramka_status_4"},
        {"kafelek 4: belka", "status_label_4 \"NIEAKTYWNE\""},
        {"kafelek 4: liczba", "status_label_ilosc_4 \"..\""},
        {"pasek stanu: etykieta", "status_label_5 \"Status:\""},
        {"pasek stanu: wartość", "status_label_ilosc_5 \"Sprawdzam połączenie...\""},
        {"menu: pasek", "menubar"},
        {"menu: Opcje", "pozycje \"Opcje\""},
        {"menu: pozycje", "Ustawienia | Wł/Wył pełen ekran | --- | Autor"},
        {"autor: nazwa i tytuł", "okno_autor \"Coś mądrego o autorze\""},
        {"autor: treść",
         "Cześć!\n\nJestem Radek i od kilku lat sprzedaję w sieci. Zmęczyło mnie ciągłe zaglądanie do panelu, żeby "
         "sprawdzić, ile zamówień czeka na spakowanie, więc napisałem sobie ten mały licznik. Wisi u mnie na drugim "
         "monitorze i mruga, kiedy coś wpadnie.\n\nZa programem stoi moja jednoosobowa firemka Kawka i Klawisz, "
         "w której robię drobne narzędzia dla sklepów internetowych. Jeśli coś nie działa albo masz pomysł, co by "
         "się jeszcze przydało, daj znać, chętnie posłucham."},
        // Okno ustawień.
        {"ustawienia: nazwa i tytuł", "okno_ustawienia \"Ustawienia\""},
        {"ustawienia: linia po pobraniu", "Pobrane statusy: [Nowe id>17, Wysłane id>3]"},
        {"ustawienia: ramka frame_token", "frame_token \"\""},
        {"ustawienia: ramka frame_status_1", "frame_status_1 \"Ustawienia statusu 1\""},
        {"ustawienia: ramka frame_status_2", "frame_status_2 \"Ustawienia statusu 2\""},
        {"ustawienia: ramka frame_status_3", "frame_status_3 \"Ustawienia statusu 3\""},
        {"ustawienia: ramka frame_status_4", "frame_status_4 \"Ustawienia statusu 4\""},
        {"ustawienia: ramka frame_button", "frame_button \"\""},
        {"ustawienia: etykieta token_label", "Token Baselinker"},
        {"ustawienia: etykieta odczekanie_label", "Czas odświeżenia(s)"},
        {"ustawienia: etykieta limit_zapytan_label", "Limit zapytań na minutę"},
        {"ustawienia: etykieta limit_zapytan_opis", ""},
        {"ustawienia: etykieta label_1", "Status 1"},
        {"ustawienia: etykieta label_2", "Status 2"},
        {"ustawienia: etykieta label_3", "Status 3"},
        {"ustawienia: etykieta label_4", "Status 4"},
        {"ustawienia: etykieta label_1_notyfikacja", "Informuj dzwiękiem"},
        {"ustawienia: etykieta label_2_notyfikacja", "Informuj dzwiękiem"},
        {"ustawienia: etykieta label_3_notyfikacja", "Informuj dzwiękiem"},
        {"ustawienia: etykieta label_4_notyfikacja", "Informuj dzwiękiem"},
        {"ustawienia: pole 1", "token_label_entry \"Token znajdziesz w panelu BaseLinker, Moje konto>>API\""},
        {"ustawienia: pole 2",
         "odczekanie_label_1_combo \"Ustawiaj ten parametr ostrożnie. Częste odpytanie API Baselinker może "
         "doprowadzić do jego czasowego zablokowania szczególnie jeśli masz jeszcze inne programy synchronizujące\""},
        {"ustawienia: pole 3", "label_1_combo \"" + o_statusie + "pierwszym kafelku\""},
        {"ustawienia: pole 4", "label_2_combo \"" + o_statusie + "drugim kafelku\""},
        {"ustawienia: pole 5", "label_3_combo \"" + o_statusie + "trzecim kafelku\""},
        {"ustawienia: pole 6", "label_4_combo \"" + o_statusie + "czwartym kafelku\""},
        {"ustawienia: pole 7", "label_1_combo_notyfikacja \"" + o_dzwieku + "\""},
        {"ustawienia: pole 8", "label_4_combo_notyfikacja \"" + o_dzwieku + "\""},
        {"ustawienia: wybory statusu", "NIEAKTYWNE || Nowe id>17 | Wysłane id>3"},
        {"ustawienia: wybory dźwięku", "TAK | NIE"},
        {"ustawienia: pole 9",
         "limit_zapytan_label_1_combo \"BaseLinker przyjmuje najwyżej 100 zapytań na minutę na jeden token, razem ze "
         "wszystkimi programami, które go używają. Po przekroczeniu blokuje token na jakiś czas, a z nim także Twoje "
         "inne programy synchronizujące. Zostaw im zapas\""},
        {"ustawienia: wybory limitu", "60 || 10 | 20 | 30 | 40 | 50 | 60 | 70 | 80 | 90 | 100"},
        {"ustawienia: etykieta uruchamiaj_po_zalogowaniu_label", "Uruchamiaj po zalogowaniu"},
        {"ustawienia: etykieta pelny_ekran_po_zalogowaniu_label", "Pełny ekran po zalogowaniu"},
        {"ustawienia: pole 10",
         "uruchamiaj_po_zalogowaniu_combo \"Zelvano uruchomi się samo po każdym zalogowaniu do komputera, także po "
         "zaniku prądu i restarcie\""},
        {"ustawienia: pole 11",
         "pelny_ekran_po_zalogowaniu_combo \"Uruchomione po zalogowaniu Zelvano od razu zajmie cały ekran. Powrót do "
         "okna: Opcje > Wł/Wył pełen ekran\""},
        {"ustawienia: wybory startu po zalogowaniu", "NIE || TAK | NIE || NIE || TAK | NIE"},
        {"ustawienia: linia startu po zalogowaniu",
         "Start po zalogowaniu wyłączony, bez wpisu: <autostart>/zelvano.desktop"},
        // Start po zalogowaniu: wpis autostartu i linie jego zapisu.
        {"start: linia po włączeniu", "Start po zalogowaniu włączony: <autostart>/zelvano.desktop"},
        {"start: wpis",
         "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Zelvano\n"
         "Comment=Liczby zamówień BaseLinkera w czterech wybranych statusach\nTryExec=zelvano\nExec=zelvano\n"
         "Icon=zelvano\nTerminal=false\nX-Zelvano-Autostart=true\n"},
        {"start: linia po włączeniu z pełnym ekranem",
         "Start po zalogowaniu włączony, na pełnym ekranie: <autostart>/zelvano.desktop"},
        {"start: wpis z pełnym ekranem",
         "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Zelvano\n"
         "Comment=Liczby zamówień BaseLinkera w czterech wybranych statusach\nTryExec=zelvano\n"
         "Exec=zelvano --pelny-ekran\nIcon=zelvano\nTerminal=false\nX-Zelvano-Autostart=true\n"},
        {"start: linia po wyłączeniu", "Start po zalogowaniu wyłączony, usunięto wpis: <autostart>/zelvano.desktop"},
        {"start: linia przy cudzym wpisie",
         "Start po zalogowaniu: wpis <autostart>/zelvano.desktop nie pochodzi z Zelvano, zostaje bez zmian"},
        {"start: linia, gdy wpisu nie da się zapisać",
         "Nie udało się włączyć startu po zalogowaniu: nie można utworzyć katalogu <autostart>"},
        {"start: powiadomienie, gdy wpisu nie da się zapisać",
         "Błąd zapisu / Nie udało się włączyć startu po zalogowaniu: nie można utworzyć katalogu <autostart>"},
        {"ustawienia: przyciski",
         "Button_zapisz \"Zapisz\" | Button_zapisz_zamknij \"Zapisz i zamknij\" | Button_anuluj \"Anuluj\""},
        {"ustawienia: linie zapisu",
         "token zapisany poprawnie | Błąd zapisu status 1 lub NIEAKTYWNE | status 2 zapisany poprawnie | "
         "Błąd zapisu status 3 | Błąd zapisu status 4"},
        {"ustawienia: powiadomienie po zapisie", "Informacja / Ustawienia zostały zapisane"},
        {"ustawienia: powiadomienie o nieudanym zapisie",
         "Błąd zapisu / Nie udało się zapisać ustawień. Nie mogę otworzyć pliku ustawień zelvano.db: brak praw do "
         "niego albo pliku nie ma"},
        {"ustawienia: powiadomienie po pominiętych",
         "Błąd zapisu / Nie zapisano ustawień, których nie udało się odczytać przy otwarciu okna. Zamknij okno "
         "i otwórz je ponownie"},
        {"ustawienia: powiadomienie o za długim tokenie",
         "Za długi token / Wklejony tekst ma ponad 32767 znaków i nie trafił do pola tokena. Skopiuj sam token "
         "z panelu BaseLinker, Moje konto>>API"},
        {"ustawienia: zastępcze teksty", " | 5 | 60 | NIE | Nie odczytano statusu | TAK"},
        {"ustawienia: zapis bez odczytanych wartości",
         "Nie zapisano kolumny token: jej wartości nie odczytano przy otwarciu okna | "
         "Nie zapisano kolumny limit_zapytan: jej wartości nie odczytano przy otwarciu okna"},
        // Limit zapytań.
        {"limit: linia bez pobrania", "Pobrane statusy: brak, nie wysłano zapytania (limit zapytań)"},
        {"ustawienia: linia bez tokenu", "Pobrane statusy: brak, nie wysłano zapytania (brak tokenu)"},
        {"limit: powiadomienie bez miejsca",
         "Limit zapytań / Nie pobrano statusów: limit zapytań do BaseLinkera na tę minutę jest wyczerpany. "
         "Spróbuj ponownie za chwilę"},
        {"limit: powiadomienie w przerwie",
         "Limit zapytań / Nie pobrano statusów: BaseLinker czasowo zablokował token za zbyt wiele zapytań. "
         "Ponowna próba o gg:mm:ss"},
        {"limit: linia o odświeżaniu",
         "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 13 s, nie co 5 s"},
        {"limit: linia po odpowiedzi ERROR", "BaseLinker: Invalid user token"},
        {"limit: pasek stanu po odmowie",
         "Token zablokowany: przekroczono limit zapytań na minutę – ponowna próba o gg:mm:ss"},
        {"limit: pasek stanu po odmowie bez komunikatu",
         "BaseLinker czasowo zablokował token za zbyt wiele zapytań – ponowna próba o gg:mm:ss"},
        // Połączenie, powiadomienia, pętla.
        {"pasek stanu po udanym cyklu", "OK"},
        {"pasek stanu bez tokenu", "Brak tokena BaseLinker: wpisz go w Opcje → Ustawienia"},
        {"pasek stanu bez statusów", "Żaden kafelek nie ma statusu: wybierz statusy w Opcje → Ustawienia"},
        {"pasek stanu z tokenem ze znakiem sterującym",
         "Token zawiera niedozwolony znak: wpisz go ponownie w Opcje → Ustawienia"},
        {"kafelek: błąd połączenia", "Błąd połączenia"},
        {"lista statusów: powiadomienie o błędzie",
         "Błąd połączenia / Nie udało się pobrać statusów z systemu BaseLinker. Sprawdz poprawność wpisanego "
         "tokena oraz upewnij się że API działa poprawnie"},
        {"powiadomienie: nazwy obiektów",
         "powiadomienie | powiadomienie_ikona \"\U0001F44D\" | powiadomienie_tytul \"Tytuł\" | "
         "powiadomienie_tresc \"Treść\""},
        // Sesja: czuwanie w pełnym ekranie, koniec od sesji.
        {"czuwanie: bez usługi sesji", "Sesja nie przyjęła prośby o czuwanie: w pełnym ekranie ekran może się wygasić"},
        {"koniec od sesji: pulpit", "Program zakończony przez sesję (SIGTERM)"},
        {"koniec od sesji: uruchamiacz", "Program zakończony przez sesję (SIGTERM)"},
        {"pętla: linia po czekaniu", "Pętla"},
    };
    // Each expected key is looked up and erased once matched. A key the helpers never recorded
    // fails as "not seen".
    for (const auto& [gdzie, tekst] : oczekiwane) {
        const auto znaleziony = w.find(gdzie);
        if (znaleziony == w.end()) {
            ADD_FAILURE() << gdzie << ": tekstu nie widać";
            continue;
        }
        // Comparing std::string values shows any differing bytes in the failure message, and the
        // key is streamed after it.
        EXPECT_EQ(znaleziony->second.toStdString(), tekst.toStdString()) << gdzie;
        w.erase(znaleziony);
    }
    // Każdy zebrany tekst ma w tabeli swój dosłowny odpowiednik.
    for (const auto& [gdzie, tekst] : w) {
        // Whatever is left in the map was recorded without a table row. A new text must therefore
        // be added to the table word for word.
        ADD_FAILURE() << gdzie << ": tekst bez wpisu w tabeli: " << tekst.toStdString();
    }
}

}  // namespace
