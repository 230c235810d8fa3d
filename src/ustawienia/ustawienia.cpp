// Okno ustawień: odczyt ustawień klucz po kluczu, lista statusów z BaseLinkera i zapis.
#include "ustawienia.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "config.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "liczby.h"
#include "lista_wyboru.h"
#include "motyw.h"
#include "odczyt_statusow.h"
#include "liczenie_dziennika.h"
#include "opis_limitu.h"
#include "powiadomienie.h"
#include "start_po_zalogowaniu.h"
#include "token_api.h"
#include "uklad.h"
#include "zapis_ustawien.h"
#include "zdarzenia.h"

namespace ustawienia {

QWidget* okno_ustawienia = nullptr;
QLineEdit* token_label_entry = nullptr;
QComboBox* odczekanie_label_1_combo = nullptr;
QComboBox* limit_zapytan_label_1_combo = nullptr;
QLabel* limit_zapytan_opis = nullptr;
QComboBox* uruchamiaj_po_zalogowaniu_combo = nullptr;
QComboBox* pelny_ekran_po_zalogowaniu_combo = nullptr;
QComboBox* label_1_combo = nullptr;
QComboBox* label_2_combo = nullptr;
QComboBox* label_3_combo = nullptr;
QComboBox* label_4_combo = nullptr;
QComboBox* label_1_combo_notyfikacja = nullptr;
QComboBox* label_2_combo_notyfikacja = nullptr;
QComboBox* label_3_combo_notyfikacja = nullptr;
QComboBox* label_4_combo_notyfikacja = nullptr;

namespace {

// Stałe teksty okna ustawień w całym pliku (wybory, podpowiedzi, etykiety, tytuły, nazwy obiektów, linie
// dziennika i powiadomień), bajt w bajt, z pisownią jak jest ("dzwiękiem"): zapisane pliki, czytelnicy
// dziennika i testy polegają na każdej literze.
constexpr const char* nieaktywne = "NIEAKTYWNE";

QComboBox** listy_statusow[] = {&label_1_combo, &label_2_combo, &label_3_combo, &label_4_combo};
QComboBox** listy_dzwieku[] = {&label_1_combo_notyfikacja, &label_2_combo_notyfikacja, &label_3_combo_notyfikacja,
                               &label_4_combo_notyfikacja};

const char* const podpowiedzi_statusow[] = {
    "Wskaż status którego ilość zamówień chcesz wyświetlić w pierwszym kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w drugim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w trzecim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w czwartym kafelku",
};

// Klucze, których nie dało się odczytać przy otwarciu, z zastępstwem, które pokazuje ich widżet.
// Zmiana widżetu przez użytkownika usuwa klucz: od tej chwili to jego wartość.
zapis_ustawien::Nieodczytane nieodczytane;

// Przerwa w pisaniu tokena (dziecko okna, znika z nim) i czy pole zmieniło się bez puszczenia klawisza
// (wklejenie myszą), więc token trzeba zapisać przed pobraniem.
QTimer* pauza_tokena = nullptr;
bool token_bez_zapisu = false;
// Powiadomienie o odrzuconym, za długim tekście pola tokena czeka na pokazanie (odrzucony_token).
bool odrzucenie_tokena_w_toku = false;

// Komunikat usługi z ostatniego pobrania listy, na które odpowiedziała "ERROR" (np. zły token); linia
// pod limitem pokazuje go zamiast wyliczenia, aż do następnego udanego pobrania.
std::optional<std::string> blad_uslugi;

// Pobranie, któremu nie pozwolił limit zapytań, idzie jeszcze raz samo, gdy w limicie znów jest miejsce
// (dziecko okna: ponawia tylko, dopóki okno jest otwarte).
QTimer* ponowne_pobranie = nullptr;

// Nazwa statusu kafelka z pliku, którą lista pokazuje od otwarcia, dopóki użytkownik nic nie wybrał. To nie
// wybór statusu: nazwa z " id>" w środku (zapisana z takiego wyboru) nie może być na nowo dzielona.
std::array<std::optional<QString>, 4> nazwy_z_pliku;

// Tekst, który pokazuje lista startu po zalogowaniu, gdy ustawienie mówi TAK, a system wyłączył wpis
// (Menedżer zadań): "NIE (wyłączone w Menedżerze zadań)". Taki tekst nie jest wyborem użytkownika: zapis
// zostawia TAK w pliku i nie zdejmuje wyłączenia; zdejmuje je dopiero wybrane TAK.
std::optional<QString> wylaczony_w_systemie;

void wyzeruj_uchwyty() {
    okno_ustawienia = nullptr;
    token_label_entry = nullptr;
    odczekanie_label_1_combo = nullptr;
    limit_zapytan_label_1_combo = nullptr;
    limit_zapytan_opis = nullptr;
    uruchamiaj_po_zalogowaniu_combo = nullptr;
    pelny_ekran_po_zalogowaniu_combo = nullptr;
    for (int n = 0; n < 4; ++n) {
        *listy_statusow[n] = nullptr;
        *listy_dzwieku[n] = nullptr;
    }
    nieodczytane.clear();
    pauza_tokena = nullptr;
    token_bez_zapisu = false;
    odrzucenie_tokena_w_toku = false;
    blad_uslugi.reset();
    ponowne_pobranie = nullptr;
    nazwy_z_pliku = {};
    wylaczony_w_systemie.reset();
}

// Kursor oczekiwania nad oknami programu na czas życia: wątek GUI stoi wtedy na pliku albo usłudze.
struct Kursor_oczekiwania {
    Kursor_oczekiwania() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Kursor_oczekiwania() { QGuiApplication::restoreOverrideCursor(); }
    Kursor_oczekiwania(const Kursor_oczekiwania&) = delete;
    Kursor_oczekiwania& operator=(const Kursor_oczekiwania&) = delete;
};

QString tekst(const std::string& napis) {
    return QString::fromStdString(napis);
}

QStringList jako_lista(const std::vector<std::string>& wybory) {
    QStringList lista;
    for (const std::string& wybor : wybory) {
        lista.append(tekst(wybor));
    }
    return lista;
}

QGridLayout* nowa_siatka(QWidget* rodzic) {
    auto* siatka = new QGridLayout(rodzic);
    siatka->setSpacing(0);
    return siatka;
}

QGroupBox* nowa_ramka(const char* nazwa, const QString& tytul, bool plaska, QWidget* rodzic) {
    auto* ramka = new QGroupBox(tytul, rodzic);
    ramka->setObjectName(nazwa);
    ramka->setFlat(plaska);
    nowa_siatka(ramka);
    return ramka;
}

QGridLayout* siatka_ramki(QGroupBox* ramka) {
    return static_cast<QGridLayout*>(ramka->layout());
}

void ustaw_szerokosc(QWidget* widzet, int znakow) {
    widzet->setFixedWidth(znakow * widzet->fontMetrics().averageCharWidth());
}

QLabel* nowa_etykieta(const QString& napis, const QString& nazwa, QGroupBox* ramka, int kolumna, int wiersz) {
    auto* etykieta = new QLabel(napis, ramka);
    etykieta->setObjectName(nazwa);
    etykieta->setTextFormat(Qt::PlainText);
    uklad::umiesc(siatka_ramki(ramka), etykieta, kolumna, wiersz, Qt::AlignLeft | Qt::AlignVCenter, 0, 0);
    return etykieta;
}

// Bieżący tekst listy: wybrana pozycja albo dowolny tekst spoza wyborów (zapisana nazwa, "NIEAKTYWNE").
void ustaw_biezacy(QComboBox* lista, const QString& napis) {
    // Indeks pozycji o tym tekście (albo -1), żeby strzałki ruszały od właściwego miejsca.
    lista->setCurrentIndex(lista->findText(napis));
    lista->setEditText(napis);
}

void zamien_wybory(QComboBox* lista, const QStringList& wybory) {
    const QString biezacy = lista->currentText();
    lista->clear();
    lista->addItems(wybory);
    ustaw_biezacy(lista, biezacy);
}

// Lista tylko do wybierania, która pokazuje też tekst spoza swoich wyborów i oddaje go niezmieniony.
// Zwykła lista tylko do odczytu pokazuje wyłącznie swoje pozycje, więc jest to lista edytowalna
// z polem tylko do odczytu, bez dopisywania pozycji; kliknięcie w pole rozwija wybory.
QComboBox* nowa_lista(const QString& nazwa, QGroupBox* ramka, const QStringList& wybory, int znakow, int kolumna,
                      int wiersz) {
    auto* lista = new QComboBox(ramka);
    lista->setObjectName(nazwa);
    lista_wyboru::tylko_do_wyboru(lista);
    lista->addItems(wybory);
    ustaw_szerokosc(lista, znakow);
    uklad::umiesc(siatka_ramki(ramka), lista, kolumna, wiersz, Qt::AlignCenter, 5, 5);
    return lista;
}

QPushButton* nowy_przycisk(const QString& napis, const char* nazwa, QGroupBox* ramka, int kolumna) {
    auto* przycisk = new QPushButton(napis, ramka);
    przycisk->setObjectName(nazwa);
    przycisk->setAutoDefault(false);
    ustaw_szerokosc(przycisk, szerokosc_przycisku);
    uklad::umiesc(siatka_ramki(ramka), przycisk, kolumna, 1, Qt::AlignRight | Qt::AlignVCenter, 5, 5);
    return przycisk;
}

void odswiez_opis_limitu();

// Odpowiedź "ERROR" zostawia komunikat usługi w linii pod limitem, udane pobranie go zdejmuje; pobranie bez
// odpowiedzi usługi (połączenie, nieczytelna tresc) niczego tu nie zmienia.
void zapamietaj_blad_uslugi(const odczyt_statusow::Wynik& wynik) {
    if (wynik.blad_uslugi) {
        blad_uslugi = wynik.blad_uslugi;
    } else if (wynik.wybory) {
        blad_uslugi.reset();
    }
    odswiez_opis_limitu();
}

// Pobranie, które nie poszło, bo nie pozwolił limit zapytań (powiadomienie już pokazane).
struct Pominiete {};
// Pobranie, którego nie było, bo pole tokena jest puste: usługa odpowiedziałaby tylko błędem tokena,
// którego nikt nie wpisał. Listy dostają to samo co po pobraniu bez wyniku.
struct Bez_tokenu {};
using Pobranie = std::variant<Pominiete, Bez_tokenu, std::optional<std::vector<std::string>>>;

// Najdłuższa przerwa między sprawdzeniami limitu przed ponownym pobraniem: limit liczy czas swoim zegarem,
// więc zegar QTimer tylko co jakiś czas pyta, czy miejsce już jest.
constexpr int najdluzej_do_sprawdzenia_ms = 500;

void zaplanuj_ponowne_pobranie() {
    if (!ponowne_pobranie) {
        return;
    }
    const long long za = limit_zapytan::do_miejsca_okna().count();
    ponowne_pobranie->start(static_cast<int>(std::clamp<long long>(za, 1, najdluzej_do_sprawdzenia_ms)));
}

// Pobranie listy statusów na wątku GUI, który na limit zapytań nie czeka nigdy: bez miejsca w limicie
// albo w przerwie po odmowie usługi zapytanie nie idzie, a powiadomienie mówi dlaczego (ponowna próba
// po cichu, bez powiadomienia). Takie pobranie idzie jeszcze raz samo, gdy w limicie będzie miejsce.
// Bez tokenu w polu nie pyta usługi ani nie zajmuje miejsca w limicie, a linia pod limitem nie mówi nic
// o usłudze.
Pobranie pobierz_statusy(bool po_cichu = false) {
    if (!token_label_entry || token_api::oczyszczony(token_label_entry->text().toStdString()).empty()) {
        if (ponowne_pobranie) {
            ponowne_pobranie->stop();
        }
        blad_uslugi.reset();
        odswiez_opis_limitu();
        return Bez_tokenu{};
    }
    limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
    if (const auto* przerwa = std::get_if<limit_zapytan::Przerwa>(&zgoda)) {
        if (!po_cichu) {
            powiadomienie::pokaz(tytul_limitu, QString::fromUtf8(tresc_przerwy) +
                                                   QString::fromStdString(limit_zapytan::godzina_proby(*przerwa)));
        }
        zaplanuj_ponowne_pobranie();
        return Pominiete{};
    }
    if (std::holds_alternative<limit_zapytan::Pelny>(zgoda)) {
        if (!po_cichu) {
            powiadomienie::pokaz(tytul_limitu, tresc_pelnego_limitu);
        }
        zaplanuj_ponowne_pobranie();
        return Pominiete{};
    }
    if (ponowne_pobranie) {
        ponowne_pobranie->stop();
    }
    Kursor_oczekiwania kursor;
    odczyt_statusow::Wynik wynik = odczyt_statusow::pobierz(std::move(std::get<limit_zapytan::Miejsce>(zgoda)));
    zapamietaj_blad_uslugi(wynik);
    return std::move(wynik.wybory);
}

// Jedna linia dziennika z pobranym wynikiem (znaki nowej linii w nazwach wypisuje z ucieczką dziennik).
std::string opis_wyniku(const Pobranie& pobranie) {
    if (std::holds_alternative<Pominiete>(pobranie)) {
        return "Pobrane statusy: brak, nie wysłano zapytania (limit zapytań)";
    }
    if (std::holds_alternative<Bez_tokenu>(pobranie)) {
        return "Pobrane statusy: brak, nie wysłano zapytania (brak tokenu)";
    }
    const auto& wybory = std::get<std::optional<std::vector<std::string>>>(pobranie);
    if (!wybory) {
        return "Pobrane statusy: brak, nie udało się pobrać listy";
    }
    std::string linia = "Pobrane statusy: [";
    for (size_t i = 0; i < wybory->size(); ++i) {
        if (i > 0) {
            linia += ", ";
        }
        linia += (*wybory)[i];
    }
    linia += "]";
    return linia;
}

// Wartość klucza do widżetu; gdy odczyt zawiedzie, zastępstwo, a klucz trafia do nieodczytanych.
QString zapisane(config::Klucz klucz, const char* zastepczy) {
    return tekst(zapis_ustawien::odczytaj(nieodczytane, klucz, zastepczy));
}

using zapis_ustawien::Zapisy;

// true, gdy klucza nie zapisujemy, bo widżet pokazuje zastępstwo wartości nieodczytanej przy otwarciu.
bool pomija_zastepstwo(Zapisy& zapisy, config::Klucz klucz, const QString& biezacy) {
    return zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, klucz, biezacy.toStdString());
}

// Token z pola do przebiegu zapisu; false, gdy nie trafi do zapisu (brak pola albo zastępstwo
// nieodczytanego tokenu).
bool dodaj_token(Zapisy& zapisy) {
    if (!token_label_entry) {
        dziennik::wypisz("Błąd zapisu tokena");
        zapisy.wszystko = false;
        return false;
    }
    const QString biezacy = token_label_entry->text();
    if (pomija_zastepstwo(zapisy, config::Klucz::token, biezacy)) {
        return false;
    }
    // Bez odstępów i znaków niewidocznych na końcach: wklejony token często niesie znak nowej linii, spację
    // albo niełamliwą spację. Pole zostaje, jak jest, żeby pisanie odstępu w środku tokenu nie skakało kursorem.
    const std::string tekst = biezacy.toStdString();
    zapis_ustawien::dodaj(zapisy, config::Klucz::token, std::string(token_api::oczyszczony(tekst)));
    return true;
}

// Linia tokena po zapisie: "token zapisany poprawnie" tylko, gdy trafił do pliku.
void wypisz_linie_tokena(bool zapisany) {
    dziennik::wypisz(zapisany ? "token zapisany poprawnie" : "Błąd zapisu tokena");
}

// Sam token (puszczenie klawisza, przerwa w pisaniu po wklejeniu): jeden zapis.
void zapisz_token() {
    Zapisy zapisy;
    if (dodaj_token(zapisy)) {
        wypisz_linie_tokena(zapis_ustawien::zapisz_razem(zapisy));
    }
}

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
    const QComboBox* lista = *listy_statusow[n - 1];
    const QString biezacy_tekst = lista->currentText();
    if (pomija_zastepstwo(zapisy, config::klucz_status(n), biezacy_tekst)) {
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
    if (biezacy == nieaktywne) {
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
    if (pomija_zastepstwo(zapisy, klucz, biezacy)) {
        return false;
    }
    zapis_ustawien::dodaj(zapisy, klucz, biezacy.toStdString());
    return true;
}

// Treść powiadomienia o nieudanym zapisie: co zawiodło w pliku, a bez tego (tylko pominięte klucze) tekst
// o pominiętych.
QString tresc_nieudanego(const Zapisy& zapisy) {
    if (zapisy.problem) {
        return QString::fromUtf8(poczatek_bledu_zapisu) + tekst(std::string(config::tekst_problemu(*zapisy.problem)));
    }
    return QString::fromUtf8(tresc_pominietych);
}

// Start po zalogowaniu według obu list; false (z powiadomieniem), gdy się nie udał.
bool ustaw_start_po_zalogowaniu() {
    const QString start = uruchamiaj_po_zalogowaniu_combo->currentText();
    const bool tak = start == "TAK";
    const start_po_zalogowaniu::Ustawienie ustawienie{tak || start == wylaczony_w_systemie,
                                                     pelny_ekran_po_zalogowaniu_combo->currentText() == "TAK", tak};
    const auto wynik = start_po_zalogowaniu::ustaw(ustawienie);
    if (const auto* blad = std::get_if<start_po_zalogowaniu::Blad>(&wynik)) {
        dziennik::wypisz(blad->opis);
        powiadomienie::pokaz(tytul_bledu_zapisu, QString::fromStdString(blad->opis));
        return false;
    }
    dziennik::wypisz(std::get<start_po_zalogowaniu::Zrobione>(wynik).opis);
    return true;
}

// Linia pod limitem według komunikatu usługi, ostatniego cyklu pętli i obu list.
void odswiez_opis_limitu() {
    if (!limit_zapytan_opis || !odczekanie_label_1_combo || !limit_zapytan_label_1_combo) {
        return;
    }
    limit_zapytan_opis->setText(tekst(opis_limitu::tekst(
        blad_uslugi, limit_zapytan::ostatni_cykl(),
        liczby::sekundy_odczekania(odczekanie_label_1_combo->currentText().toStdString()),
        limit_zapytan::limit_z_ustawienia(limit_zapytan_label_1_combo->currentText().toStdString()),
        liczenie_dziennika::tryb())));
}

// Nowe wybory czterech list statusów z pobrania po przerwie w pisaniu albo z ponownego pobrania.
void zamien_wybory_statusow(const Pobranie& pobranie) {
    if (std::holds_alternative<Pominiete>(pobranie)) {
        return;  // wybory zostają, jakie były
    }
    const auto* wybory = std::get_if<std::optional<std::vector<std::string>>>(&pobranie);
    const QStringList nowe = wybory && *wybory ? jako_lista(**wybory) : QStringList{nieaktywne};
    for (QComboBox** lista : listy_statusow) {
        if (*lista) {
            zamien_wybory(*lista, nowe);
        }
    }
}

// Po przerwie w pisaniu: jedno pobranie z całym tokenem. Token zmieniony bez puszczenia klawisza
// (wklejenie myszą) trzeba najpierw zapisać, bo pobranie bierze go z pliku.
void po_przerwie_w_pisaniu() {
    if (token_bez_zapisu) {
        token_bez_zapisu = false;
        zapisz_token();
    }
    zamien_wybory_statusow(pobierz_statusy());
}

// Ponowne pobranie po odmowie limitu. Gdy użytkownik właśnie pisze token, pobierze go przerwa w pisaniu.
void ponow_pobranie() {
    if (!okno_ustawienia || (pauza_tokena && pauza_tokena->isActive())) {
        return;
    }
    zamien_wybory_statusow(pobierz_statusy(true));
}

// Klucz przestaje być nieodczytany, gdy użytkownik sam zmieni jego widżet.
void zmiana_uzytkownika(QComboBox* lista, config::Klucz klucz) {
    QObject::connect(lista, &QComboBox::activated, [klucz] { nieodczytane.erase(klucz); });
}

// Ramki okna: token (z czasem odświeżania i limitem), cztery kafelki i przyciski; pięć pierwszych
// w obszarze przewijanym.
struct Ramki {
    QGroupBox* token = nullptr;
    std::array<QGroupBox*, 4> statusy{};
    QGroupBox* przyciski = nullptr;
    QScrollArea* przewijanie = nullptr;
};

// Osobne okno najwyższego poziomu, niemodalne: okno główne i jego menu działają dalej. Uchwyty jednostki
// wskazują odtąd na nie; gdy zniknie, znów są puste.
QWidget* zbuduj_okno() {
    auto* okno = new QWidget(nullptr, Qt::Window);
    okno->setObjectName("okno_ustawienia");
    okno->setWindowTitle("Ustawienia");
    okno->setWindowModality(Qt::NonModal);
    okno->setAttribute(Qt::WA_DeleteOnClose);
    okno->setAttribute(Qt::WA_QuitOnClose, false);
    wyzeruj_uchwyty();
    okno_ustawienia = okno;
    ponowne_pobranie = new QTimer(okno);
    ponowne_pobranie->setSingleShot(true);
    QObject::connect(ponowne_pobranie, &QTimer::timeout, [] { ponow_pobranie(); });
    QObject::connect(okno, &QObject::destroyed, [okno] {
        if (okno_ustawienia == okno) {
            wyzeruj_uchwyty();
        }
    });
    return okno;
}

// Sześć ramek w jednej kolumnie: pięć ramek ustawień w obszarze przewijanym, pod nim ramka przycisków,
// która zostaje w oknie, gdy ustawienia trzeba przewijać (dopasuj_do_ekranu).
Ramki zbuduj_ramki(QWidget* okno) {
    auto* siatka = nowa_siatka(okno);
    siatka->setContentsMargins(0, 0, 0, 0);
    Ramki ramki;
    ramki.przewijanie = new QScrollArea(okno);
    ramki.przewijanie->setObjectName("przewijanie_ustawien");
    ramki.przewijanie->setFrameShape(QFrame::NoFrame);
    ramki.przewijanie->setWidgetResizable(true);
    ramki.przewijanie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tabulator idzie po polach (obszar sam przewija się do pola z fokusem), nie zatrzymuje się na obszarze.
    ramki.przewijanie->setFocusPolicy(Qt::NoFocus);
    auto* ustawienia = new QWidget(ramki.przewijanie);
    auto* siatka_ustawien = nowa_siatka(ustawienia);
    siatka_ustawien->setContentsMargins(0, 0, 0, 0);
    ramki.token = nowa_ramka("frame_token", QString(), true, ustawienia);
    for (int n = 1; n <= 4; ++n) {
        ramki.statusy[n - 1] = nowa_ramka(QString("frame_status_%1").arg(n).toUtf8().constData(),
                                          QString("Ustawienia statusu %1").arg(n), false, ustawienia);
    }
    ramki.przyciski = nowa_ramka("frame_button", QString(), true, okno);
    uklad::umiesc(siatka_ustawien, ramki.token, 1, 1, Qt::AlignCenter, 5, 5);
    for (int n = 1; n <= 4; ++n) {
        uklad::umiesc(siatka_ustawien, ramki.statusy[n - 1], 1, n + 1, Qt::AlignLeft | Qt::AlignVCenter, 5, 5);
    }
    ramki.przewijanie->setWidget(ustawienia);
    siatka->addWidget(ramki.przewijanie, 1, 1);
    siatka->setRowStretch(1, 1);
    uklad::umiesc(siatka, ramki.przyciski, 1, 2, Qt::AlignRight | Qt::AlignVCenter, 5, 5);
    return ramki;
}

// Zapas na pasek tytułu i brzegi okna, których przed pokazaniem okna nie znamy (Windows 10 i 11: około
// 31 px u góry i 8 px u dołu, openbox: około 25 px).
constexpr int zapas_na_ramke_okna = 40;

// Okno tak duże jak jego tresc, o ile mieści się z ramką w obszarze roboczym ekranu (ekran bez paska
// zadań); inaczej tak wysokie jak ten obszar, u jego góry, z przewijanymi ustawieniami i przyciskami na
// dole, w obszarze. Położenie okna, które się mieści, wybiera system okien.
void dopasuj_do_ekranu(QWidget* okno, const Ramki& ramki) {
    QWidget* ustawienia = ramki.przewijanie->widget();
    // Układy pamiętają rozmiary ramek z chwili, gdy były jeszcze puste (nieukazane okno nie przelicza
    // układu samo).
    ramki.token->updateGeometry();
    for (QGroupBox* ramka : ramki.statusy) {
        ramka->updateGeometry();
    }
    for (QLayout* uklad_ramki : ustawienia->findChildren<QLayout*>()) {
        uklad_ramki->invalidate();
    }
    const QSize tresc = ustawienia->sizeHint();
    QScreen* ekran = okno->screen();
    const QRect obszar = ekran ? ekran->availableGeometry() : QRect();
    const int przyciski = ramki.przyciski->sizeHint().height() + 2 * 5;
    const int najwyzej = obszar.height() - zapas_na_ramke_okna;
    const bool przewija = !obszar.isEmpty() && tresc.height() + przyciski > najwyzej;
    ramki.przewijanie->setMinimumWidth(tresc.width() +
                                       (przewija ? ramki.przewijanie->verticalScrollBar()->sizeHint().width() : 0));
    const int szerokosc = std::max(okno->minimumSizeHint().width(), ramki.przewijanie->minimumWidth());
    if (!przewija) {
        okno->resize(szerokosc, tresc.height() + przyciski);
        return;
    }
    okno->resize(szerokosc, najwyzej);
    okno->move(obszar.left() + std::max(0, (obszar.width() - szerokosc) / 2), obszar.top());
}

// Pole tokena nie przyjmuje tekstu dłuższego niż token_api::najdluzszy_token: takie wklejenie (albo
// klawisz) Qt cofa w całości, zamiast uciąć je po cichu do długości pola.
class Dlugosc_tokena : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& tekst, int&) const override {
        return tekst.size() > token_api::najdluzszy_token ? Invalid : Acceptable;
    }
};

// Odrzucone wpisanie w polu tokena. Qt zgłasza jedno wklejenie dwa razy (ucięcie do długości pola
// i odrzucenie przez walidator), więc powiadomienie idzie raz, po obsłudze zdarzenia.
void odrzucony_token() {
    if (odrzucenie_tokena_w_toku || !okno_ustawienia) {
        return;
    }
    odrzucenie_tokena_w_toku = true;
    QTimer::singleShot(0, okno_ustawienia, [] {
        odrzucenie_tokena_w_toku = false;
        powiadomienie::pokaz(tytul_dlugiego_tokena, tresc_dlugiego_tokena);
    });
}

// Pole tokena z zapisanym tokenem, maskowane. Puszczenie klawisza zapisuje token, a przerwa w pisaniu
// pobiera listę statusów z nowym tokenem.
void zbuduj_token(QGroupBox* frame_token) {
    nowa_etykieta("Token Baselinker", "token_label", frame_token, 1, 1);
    token_label_entry = new QLineEdit(frame_token);
    token_label_entry->setObjectName("token_label_entry");
    token_label_entry->setEchoMode(QLineEdit::Password);
    // O znak więcej, niż przyjmuje walidator: wklejenie ponad długość pola dochodzi do walidatora za długie.
    token_label_entry->setMaxLength(token_api::najdluzszy_token + 1);
    token_label_entry->setValidator(new Dlugosc_tokena(token_label_entry));
    QObject::connect(token_label_entry, &QLineEdit::inputRejected, odrzucony_token);
    ustaw_szerokosc(token_label_entry, szerokosc_tokena);
    uklad::umiesc(siatka_ramki(frame_token), token_label_entry, 2, 1, Qt::AlignCenter, 5, 5);
    token_label_entry->setText(zapisane(config::Klucz::token, zastepczy_token));

    zdarzenia::przy_zdarzeniu(token_label_entry, QEvent::KeyRelease,
                              [](QEvent* zdarzenie) { zapis_token_on_press(static_cast<QKeyEvent*>(zdarzenie)); });
    QObject::connect(token_label_entry, &QLineEdit::textEdited, [] {
        nieodczytane.erase(config::Klucz::token);
        token_bez_zapisu = true;
        pauza_tokena->start();
    });
    pauza_tokena = new QTimer(okno_ustawienia);
    pauza_tokena->setSingleShot(true);
    pauza_tokena->setInterval(przerwa_w_pisaniu_ms);
    QObject::connect(pauza_tokena, &QTimer::timeout, po_przerwie_w_pisaniu);
}

// Wiersz ramki tokena: etykieta i lista wyborów z zapisaną wartością klucza i podpowiedzią ostrzegawczą;
// wybór użytkownika to odtąd wartość klucza.
QComboBox* wiersz_listy(QGroupBox* frame_token, int wiersz, const char* etykieta, const char* nazwa_etykiety,
                        const char* nazwa_listy, const QStringList& wybory, config::Klucz klucz,
                        const char* zastepczy, const char* podpowiedz,
                        motyw::Rola rola = motyw::Rola::ostrzezenie) {
    nowa_etykieta(etykieta, nazwa_etykiety, frame_token, 1, wiersz);
    QComboBox* lista = nowa_lista(nazwa_listy, frame_token, wybory, szerokosc_odczekania, 2, wiersz);
    ustaw_biezacy(lista, zapisane(klucz, zastepczy));
    motyw::ustaw_podpowiedz(lista, podpowiedz, rola);
    zmiana_uzytkownika(lista, klucz);
    return lista;
}

// Czas odświeżania: 5..120 sekund.
void zbuduj_odczekanie(QGroupBox* frame_token) {
    QStringList sekundy;
    for (int s = 5; s <= 120; ++s) {
        sekundy.append(QString::number(s));
    }
    odczekanie_label_1_combo = wiersz_listy(
        frame_token, 2, "Czas odświeżenia(s)", "odczekanie_label", "odczekanie_label_1_combo", sekundy,
        config::Klucz::odczekanie, zastepcze_odczekanie,
        "Ustawiaj ten parametr ostrożnie. Częste odpytanie API Baselinker może doprowadzić do jego czasowego "
        "zablokowania szczególnie jeśli masz jeszcze inne programy synchronizujące");
}

// Limit zapytań na minutę: 10, 20, … 100, a pod nim linia z tym, co limit znaczy dla tego konta, od nowa
// przy każdej zmianie czasu odświeżania i limitu.
void zbuduj_limit(QGroupBox* frame_token) {
    QStringList limity;
    for (int l = 10; l <= limit_zapytan::najwiekszy_limit; l += 10) {
        limity.append(QString::number(l));
    }
    limit_zapytan_label_1_combo = wiersz_listy(
        frame_token, 3, "Limit zapytań na minutę", "limit_zapytan_label", "limit_zapytan_label_1_combo", limity,
        config::Klucz::limit_zapytan, zastepczy_limit,
        "BaseLinker przyjmuje najwyżej 100 zapytań na minutę na jeden token, razem ze wszystkimi programami, które "
        "go używają. Po przekroczeniu blokuje token na jakiś czas, a z nim także Twoje inne programy "
        "synchronizujące. Zostaw im zapas");
    limit_zapytan_opis = new QLabel(frame_token);
    limit_zapytan_opis->setObjectName("limit_zapytan_opis");
    limit_zapytan_opis->setTextFormat(Qt::PlainText);
    uklad::umiesc(siatka_ramki(frame_token), limit_zapytan_opis, 1, 4, Qt::AlignLeft | Qt::AlignVCenter, 0, 0, 2);
    odswiez_opis_limitu();
    QObject::connect(odczekanie_label_1_combo, &QComboBox::currentTextChanged, odswiez_opis_limitu);
    QObject::connect(limit_zapytan_label_1_combo, &QComboBox::currentTextChanged, odswiez_opis_limitu);
}

// Start po zalogowaniu: czy w ogóle, i czy od razu na pełnym ekranie (pulpit na ścianie).
void zbuduj_start(QGroupBox* frame_token) {
    const QStringList tak_nie{"TAK", "NIE"};
    uruchamiaj_po_zalogowaniu_combo = wiersz_listy(
        frame_token, 5, "Uruchamiaj po zalogowaniu", "uruchamiaj_po_zalogowaniu_label",
        "uruchamiaj_po_zalogowaniu_combo", tak_nie, config::Klucz::uruchamiaj_po_zalogowaniu, zastepczy_start,
        "Zelvano uruchomi się samo po każdym zalogowaniu do komputera, także po zaniku prądu i restarcie",
        motyw::Rola::drugorzedny);
    if (uruchamiaj_po_zalogowaniu_combo->currentText() == "TAK") {
        if (const std::optional<std::string> gdzie = start_po_zalogowaniu::wylaczony_w_systemie()) {
            wylaczony_w_systemie = "NIE (" + tekst(*gdzie) + ")";
            ustaw_biezacy(uruchamiaj_po_zalogowaniu_combo, *wylaczony_w_systemie);
        }
    }
    pelny_ekran_po_zalogowaniu_combo = wiersz_listy(
        frame_token, 6, "Pełny ekran po zalogowaniu", "pelny_ekran_po_zalogowaniu_label",
        "pelny_ekran_po_zalogowaniu_combo", tak_nie, config::Klucz::pelny_ekran_po_zalogowaniu, zastepczy_start,
        "Uruchomione po zalogowaniu Zelvano od razu zajmie cały ekran. Powrót do okna: Opcje > Wł/Wył pełen ekran",
        motyw::Rola::drugorzedny);
}

// Status i dźwięk kafelka n, z listą pobranych wyborów. Wybrany status to odtąd wybór, nie nazwa z pliku.
void zbuduj_kafelek(int n, QGroupBox* ramka, const QStringList& wybory_statusow) {
    nowa_etykieta(QString("Status %1").arg(n), QString("label_%1").arg(n), ramka, 1, 1);
    QComboBox* status = nowa_lista(QString("label_%1_combo").arg(n), ramka, wybory_statusow, szerokosc_listy, 2, 1);
    *listy_statusow[n - 1] = status;
    const QString nazwa = zapisane(config::klucz_status(n), zastepczy_status);
    ustaw_biezacy(status, nazwa);
    nazwy_z_pliku[n - 1] = nazwa;
    motyw::ustaw_podpowiedz(status, podpowiedzi_statusow[n - 1], motyw::Rola::drugorzedny);

    nowa_etykieta("Informuj dzwiękiem", QString("label_%1_notyfikacja").arg(n), ramka, 1, 2);
    QComboBox* dzwiek = nowa_lista(QString("label_%1_combo_notyfikacja").arg(n), ramka, QStringList{"TAK", "NIE"},
                                   szerokosc_listy, 2, 2);
    *listy_dzwieku[n - 1] = dzwiek;
    ustaw_biezacy(dzwiek, zapisane(config::klucz_status_sound(n), zastepczy_dzwiek));
    motyw::ustaw_podpowiedz(dzwiek, "Poinformuj mnie dzwiękiem jeśli ilość w statusie zwiększy się przynajmniej o jeden",
                            motyw::Rola::drugorzedny);

    zmiana_uzytkownika(status, config::klucz_status(n));
    QObject::connect(status, &QComboBox::activated, [n] { nazwy_z_pliku[n - 1].reset(); });
    zmiana_uzytkownika(dzwiek, config::klucz_status_sound(n));
}

struct Przyciski {
    QPushButton* zapisz = nullptr;
    QPushButton* zapisz_zamknij = nullptr;
    QPushButton* anuluj = nullptr;
};

// Zapis, zapis z zamknięciem okna i zamknięcie bez zapisu.
Przyciski zbuduj_przyciski(QWidget* okno, QGroupBox* frame_button) {
    const Przyciski przyciski{nowy_przycisk("Zapisz", "Button_zapisz", frame_button, 1),
                              nowy_przycisk("Zapisz i zamknij", "Button_zapisz_zamknij", frame_button, 2),
                              nowy_przycisk("Anuluj", "Button_anuluj", frame_button, 3)};
    QObject::connect(przyciski.zapisz, &QPushButton::clicked, [] { zapis_do_bazy(); });
    QObject::connect(przyciski.zapisz_zamknij, &QPushButton::clicked, [] { zapis_do_bazy("zamknij"); });
    QObject::connect(przyciski.anuluj, &QPushButton::clicked, okno, &QWidget::close);
    return przyciski;
}

// Tabulator przechodzi przez okno z góry na dół.
void ustaw_kolejnosc_tabulatora(const Przyciski& przyciski) {
    QWidget* kolejnosc[] = {token_label_entry,         odczekanie_label_1_combo,  limit_zapytan_label_1_combo,
                            uruchamiaj_po_zalogowaniu_combo, pelny_ekran_po_zalogowaniu_combo,
                            label_1_combo,             label_1_combo_notyfikacja, label_2_combo,
                            label_2_combo_notyfikacja, label_3_combo,             label_3_combo_notyfikacja,
                            label_4_combo,             label_4_combo_notyfikacja, przyciski.zapisz,
                            przyciski.zapisz_zamknij,  przyciski.anuluj};
    for (size_t i = 1; i < std::size(kolejnosc); ++i) {
        QWidget::setTabOrder(kolejnosc[i - 1], kolejnosc[i]);
    }
}

}  // namespace

void ustawienia_proces() {
    // Drugie okno nie powstaje: handlery sięgają do jednego zestawu widżetów, więc otwarte idzie na wierzch.
    if (okno_ustawienia && okno_ustawienia->isVisible()) {
        okno_ustawienia->showNormal();
        okno_ustawienia->raise();
        okno_ustawienia->activateWindow();
        return;
    }
    // Odczyty pliku (do 5 s każdy, gdy zajęty) i pobranie listy trzymają wątek GUI.
    Kursor_oczekiwania kursor;

    QWidget* okno = zbuduj_okno();
    const Ramki ramki = zbuduj_ramki(okno);
    zbuduj_token(ramki.token);

    // Kolejność odczytów i linii dziennika jest stała, bo czytelnicy dziennika po niej poznają przebieg
    // otwarcia: token, linie pobrania listy, odczekanie (i limit), linia "Pobrane statusy", potem kafelki.
    // Dlatego pobranie idzie zaraz po tokenie, a podpowiedź tokena dopiero po nim.
    const Pobranie pobranie = pobierz_statusy();
    const auto* pobrana = std::get_if<std::optional<std::vector<std::string>>>(&pobranie);
    const QStringList wybory_statusow = pobrana && *pobrana ? jako_lista(**pobrana) : QStringList{};
    motyw::ustaw_podpowiedz(token_label_entry, "Token znajdziesz w panelu BaseLinker, Moje konto>>API",
                            motyw::Rola::drugorzedny);

    zbuduj_odczekanie(ramki.token);
    zbuduj_limit(ramki.token);
    zbuduj_start(ramki.token);
    dziennik::wypisz(opis_wyniku(pobranie));

    for (int n = 1; n <= 4; ++n) {
        zbuduj_kafelek(n, ramki.statusy[n - 1], wybory_statusow);
    }
    const Przyciski przyciski = zbuduj_przyciski(okno, ramki.przyciski);
    ustaw_kolejnosc_tabulatora(przyciski);
    dopasuj_do_ekranu(okno, ramki);

    okno->show();
    okno->raise();
    okno->activateWindow();
    token_label_entry->setFocus();
}

void zapis_token_on_press(QKeyEvent*) {
    if (!token_label_entry) {
        return;
    }
    zapisz_token();
    token_bez_zapisu = false;
    if (pauza_tokena) {
        pauza_tokena->start();
    }
}

void zapis_do_bazy(const std::optional<std::string>& zamknij) {
    if (!okno_ustawienia) {
        return;
    }
    // Zapis trzyma wątek GUI (do 5 s, gdy plik zajęty).
    Kursor_oczekiwania kursor;
    Zapisy zapisy;
    const bool token = dodaj_token(zapisy);
    std::array<std::optional<bool>, 4> linie_kafelkow;
    for (int n = 1; n <= 4; ++n) {
        linie_kafelkow[n - 1] = dodaj_status(n, zapisy);
    }
    for (int n = 1; n <= 4; ++n) {
        dodaj_liste(config::klucz_status_sound(n), *listy_dzwieku[n - 1], zapisy);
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
        wypisz_linie_tokena(zapisane);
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

}  // namespace ustawienia
