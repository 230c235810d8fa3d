#include "zapis_okna.h"

#include <QComboBox>
#include <QWidget>
#include <array>
#include <variant>

#include "config.h"
#include "dziennik.h"
#include "elementy_okna.h"
#include "limit_zapytan.h"
#include "odczyt_okna.h"
#include "odczyt_statusow.h"
#include "pole_tokena.h"
#include "powiadomienie.h"
#include "start_po_zalogowaniu.h"
#include "ustawienia.h"
#include "zapis_ustawien.h"

namespace zapis_okna {
namespace {

using zapis_ustawien::Zapisy;

// Stałe teksty: linie dziennika po zapisie, wybory "TAK" i powiadomienie "Ustawienia zostały zapisane" bajt
// w bajt (z "status 1 lub NIEAKTYWNE" jak jest), bo polegają na nich czytelnicy dziennika i testy.

// Nazwa statusu kafelka z pliku, którą lista pokazuje od otwarcia, dopóki użytkownik nic nie wybrał. To nie
// wybór statusu: nazwa z " id>" w środku (zapisana z takiego wyboru) nie może być na nowo dzielona.
std::array<std::optional<QString>, 4> nazwy_z_pliku;

// Tekst, który pokazuje lista startu po zalogowaniu, gdy ustawienie mówi TAK, a system wyłączył wpis
// (Menedżer zadań): "NIE (wyłączone w Menedżerze zadań)". Taki tekst nie jest wyborem użytkownika: zapis
// zostawia TAK w pliku i nie zdejmuje wyłączenia; zdejmuje je dopiero wybrane TAK.
std::optional<QString> wylaczony_w_systemie;

// Id statusu dla nazwy z pliku, pokazywanej od otwarcia: id jedynego wyboru listy o tej nazwie (ta sama
// nazwa u dwóch statusów albo brak jej wśród wyborów: nic, id w pliku zostaje).
std::optional<std::string> id_do_nazwy(const QComboBox* lista, const std::string& nazwa) {
    std::optional<std::string> id;
    for (int i = 0; i < lista->count(); ++i) {
        const std::optional<odczyt_statusow::Status_z_wyboru> wybor =
            odczyt_statusow::status_z_wyboru(lista->itemText(i).toStdString());
        if (wybor && wybor->nazwa == nazwa) {
            if (id && *id != wybor->id) {
                return std::nullopt;
            }
            id = wybor->id;
        }
    }
    return id;
}

// Nazwa i id kafelka n do przebiegu zapisu, razem. Oddaje, którą linię kafelek dostanie po zapisie:
// true linię udanego zapisu (wybór z id), false linię błędu kafelka, nic, gdy kafelek pominięto.
std::optional<bool> dodaj_status(int n, Zapisy& zapisy) {
    const QComboBox* lista = elementy_okna::lista_statusu(n);
    const QString biezacy_tekst = lista->currentText();
    if (odczyt_okna::pomija_zastepstwo(zapisy, config::klucz_status(n), biezacy_tekst)) {
        // Bez odczytanej nazwy nie ruszamy też id: para nazwa–id zostaje taka, jaka jest w pliku.
        return std::nullopt;
    }
    const std::string biezacy = biezacy_tekst.toStdString();
    // Nazwa z pliku pokazywana od otwarcia zapisuje się z powrotem cała, z id, które do niej pasuje: id jej
    // statusu z listy, a bez niego id bez zmian.
    const bool nazwa_z_pliku = nazwy_z_pliku[n - 1] == biezacy_tekst;
    const std::optional<odczyt_statusow::Status_z_wyboru> status =
        nazwa_z_pliku ? std::nullopt : odczyt_statusow::status_z_wyboru(biezacy);
    zapis_ustawien::dodaj(zapisy, config::klucz_status(n), status ? status->nazwa : biezacy);
    if (biezacy == elementy_okna::nieaktywne) {
        zapis_ustawien::dodaj(zapisy, config::klucz_status_id(n), "0");
    } else if (status) {
        zapis_ustawien::dodaj(zapisy, config::klucz_status_id(n), status->id);
    } else if (nazwa_z_pliku) {
        if (const std::optional<std::string> id = id_do_nazwy(lista, biezacy)) {
            zapis_ustawien::dodaj(zapisy, config::klucz_status_id(n), *id);
        }
    }
    return status.has_value();
}

// Linia kafelka n po zapisie: udanego tylko, gdy wybór z id trafił do pliku.
void wypisz_linie_kafelka(int n, bool udany) {
    if (udany) {
        dziennik::wypisz("status " + std::to_string(n) + " zapisany poprawnie");
    } else if (n == 1) {
        dziennik::wypisz("Błąd zapisu status 1 lub NIEAKTYWNE");
    } else {
        dziennik::wypisz("Błąd zapisu status " + std::to_string(n));
    }
}

// Wartość listy do przebiegu zapisu; false, gdy pominięta (zastępstwo nieodczytanej).
bool dodaj_liste(config::Klucz klucz, const QComboBox* lista, Zapisy& zapisy) {
    const QString biezacy = lista->currentText();
    if (odczyt_okna::pomija_zastepstwo(zapisy, klucz, biezacy)) {
        return false;
    }
    zapis_ustawien::dodaj(zapisy, klucz, biezacy.toStdString());
    return true;
}

// Treść powiadomienia o nieudanym zapisie: co zawiodło w pliku, a bez tego (tylko pominięte klucze) tekst
// o pominiętych.
QString tresc_nieudanego(const Zapisy& zapisy) {
    if (zapisy.problem) {
        return QString::fromUtf8(ustawienia::poczatek_bledu_zapisu) +
               elementy_okna::tekst(std::string(config::tekst_problemu(*zapisy.problem)));
    }
    return QString::fromUtf8(ustawienia::tresc_pominietych);
}

// Start po zalogowaniu według obu list; false (z powiadomieniem), gdy się nie udał.
bool ustaw_start_po_zalogowaniu() {
    const QString start = ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText();
    const bool tak = start == "TAK";
    const start_po_zalogowaniu::Ustawienie ustawienie{
        tak || start == wylaczony_w_systemie, ustawienia::pelny_ekran_po_zalogowaniu_combo->currentText() == "TAK",
        tak};
    const auto wynik = start_po_zalogowaniu::ustaw(ustawienie);
    if (const auto* blad = std::get_if<start_po_zalogowaniu::Blad>(&wynik)) {
        dziennik::wypisz(blad->opis);
        powiadomienie::pokaz(ustawienia::tytul_bledu_zapisu, QString::fromStdString(blad->opis));
        return false;
    }
    dziennik::wypisz(std::get<start_po_zalogowaniu::Zrobione>(wynik).opis);
    return true;
}

}  // namespace

void zapamietaj_nazwe_z_pliku(int n, const QString& nazwa) {
    nazwy_z_pliku[n - 1] = nazwa;
}

void zapomnij_nazwe_z_pliku(int n) {
    nazwy_z_pliku[n - 1].reset();
}

void zapamietaj_wylaczony_w_systemie(const QString& tekst) {
    wylaczony_w_systemie = tekst;
}

void zapisz(const std::optional<std::string>& zamknij) {
    using namespace ustawienia;
    if (!okno_ustawienia) {
        return;
    }
    // Zapis trzyma wątek GUI (do 5 s, gdy plik zajęty).
    elementy_okna::Kursor_oczekiwania kursor;
    Zapisy zapisy;
    const bool token = pole_tokena::dodaj_token(zapisy);
    std::array<std::optional<bool>, 4> linie_kafelkow;
    for (int n = 1; n <= 4; ++n) {
        linie_kafelkow[n - 1] = dodaj_status(n, zapisy);
    }
    for (int n = 1; n <= 4; ++n) {
        dodaj_liste(config::klucz_status_sound(n), elementy_okna::lista_dzwieku(n), zapisy);
    }
    dodaj_liste(config::Klucz::odczekanie, odczekanie_label_1_combo, zapisy);
    const bool limit = dodaj_liste(config::Klucz::limit_zapytan, limit_zapytan_label_1_combo, zapisy);
    // Wyłączenie przez system pokazane od otwarcia: w pliku zostaje TAK, wybór użytkownika.
    if (uruchamiaj_po_zalogowaniu_combo->currentText() != wylaczony_w_systemie) {
        dodaj_liste(config::Klucz::uruchamiaj_po_zalogowaniu, uruchamiaj_po_zalogowaniu_combo, zapisy);
    }
    dodaj_liste(config::Klucz::pelny_ekran_po_zalogowaniu, pelny_ekran_po_zalogowaniu_combo, zapisy);
    // Wszystko naraz: nazwa statusu nie trafia do pliku bez swojego id, a linie "zapisany poprawnie"
    // przychodzą dopiero po zapisie, który się udał.
    const bool zapisane = zapis_ustawien::zapisz_razem(zapisy);
    if (token) {
        pole_tokena::wypisz_linie_tokena(zapisane);
    }
    for (int n = 1; n <= 4; ++n) {
        if (linie_kafelkow[n - 1]) {
            wypisz_linie_kafelka(n, zapisane && *linie_kafelkow[n - 1]);
        }
    }
    if (zapisane && limit) {
        // Zapisany limit działa od następnego zapytania obu wątków, nie dopiero po cyklu pętli: obniżony
        // limit musi trzymać od razu, bo reszta minuty należy do innych programów sprzedawcy.
        limit_zapytan::ustaw_limit(
            limit_zapytan::limit_z_ustawienia(limit_zapytan_label_1_combo->currentText().toStdString()));
    }
    if (!zapisane || !zapisy.wszystko) {
        // Okno zostaje otwarte także przy "Zapisz i zamknij": nic z wpisanego nie przepada. Wpisu startu
        // po zalogowaniu wtedy nie ruszamy, żeby nie rozszedł się z tym, co zostało w pliku ustawień.
        powiadomienie::pokaz(tytul_bledu_zapisu, tresc_nieudanego(zapisy));
        return;
    }
    if (!ustaw_start_po_zalogowaniu()) {
        return;
    }
    powiadomienie::pokaz("Informacja", "Ustawienia zostały zapisane");
    if (zamknij == "zamknij" && okno_ustawienia) {
        okno_ustawienia->close();
    }
}

void wyzeruj() {
    nazwy_z_pliku = {};
    wylaczony_w_systemie.reset();
}

}  // namespace zapis_okna
