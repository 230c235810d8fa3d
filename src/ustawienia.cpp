// Okno ustawień: odczyt ustawień klucz po kluczu, lista statusów z BaseLinkera i zapis.
#include "ustawienia.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"
#include "dziennik.h"
#include "lista_wyboru.h"
#include "motyw.h"
#include "odczyt_statusow.h"
#include "powiadomienie.h"
#include "uklad.h"
#include "zdarzenia.h"

namespace ustawienia {

// Handles of the open settings window's widgets, read by the handlers below; wyzeruj_uchwyty sets
// all of them back to nullptr before a new window takes them and when the current window is
// destroyed.
QWidget* okno_ustawienia = nullptr;
QLineEdit* token_label_entry = nullptr;
QComboBox* odczekanie_label_1_combo = nullptr;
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
// dziennika i powiadomień): bajt w bajt, z pisownią jak jest ("dzwiękiem") (README: Stałe teksty).
constexpr std::string_view separator_id = "id>";
// Status text that zapisz_status stores with id "0", and the only choice every status list gets
// when zapis_token_on_press fails to fetch the list.
constexpr const char* nieaktywne = "NIEAKTYWNE";

// Addresses of the global handles, so a loop can assign them; tile n (1..4) is element n - 1 in
// both arrays.
QComboBox** listy_statusow[] = {&label_1_combo, &label_2_combo, &label_3_combo, &label_4_combo};
QComboBox** listy_dzwieku[] = {&label_1_combo_notyfikacja, &label_2_combo_notyfikacja, &label_3_combo_notyfikacja,
                               &label_4_combo_notyfikacja};

const char* const podpowiedzi_statusow[] = {
    "Wskaż status którego ilość zamówień chcesz wyświetlić w pierwszym kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w drugim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w trzecim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w czwartym kafelku",
};

// Called before a new window fills the handles and from the destroyed signal, so no handler
// reaches widgets of a deleted window.
void wyzeruj_uchwyty() {
    okno_ustawienia = nullptr;
    token_label_entry = nullptr;
    odczekanie_label_1_combo = nullptr;
    for (int n = 0; n < 4; ++n) {
        *listy_statusow[n] = nullptr;
        *listy_dzwieku[n] = nullptr;
    }
}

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

// The static_cast holds only for frames built by nowa_ramka, whose only layout is the grid
// installed there.
QGridLayout* siatka_ramki(QGroupBox* ramka) {
    return static_cast<QGridLayout*>(ramka->layout());
}

// Width in pixels is characters times the font's average character width, e.g. 20 characters at an
// average of 7 px gives a fixed 140 px.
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
    // The edit text is set even when findText gave -1, so a stored status name missing from the
    // fetched choices is still shown and later read back by currentText unchanged.
    lista->setEditText(napis);
}

// The current text is read before clear(), which would drop it, and ustaw_biezacy restores it even
// when it is not among the new choices.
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
    // The button does not act as an automatic default button, so pressing Enter in the token field
    // does not trigger a save.
    przycisk->setAutoDefault(false);
    ustaw_szerokosc(przycisk, szerokosc_przycisku);
    uklad::umiesc(siatka_ramki(ramka), przycisk, kolumna, 1, Qt::AlignRight | Qt::AlignVCenter, 5, 5);
    return przycisk;
}

// Jedna linia dziennika z pobranym wynikiem (znaki nowej linii w nazwach wypisuje z ucieczką dziennik).
std::string opis_wyniku(const std::optional<std::vector<std::string>>& wybory) {
    // An empty optional means the fetch failed; an empty vector is a successful fetch and logs
    // "Pobrane statusy: []".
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

// Pobranie listy statusów trzyma wątek GUI do 2 s i żadne okno wtedy nie odpowiada: na ten czas kursor
// oczekiwania nad oknami programu, potem znów poprzedni.
std::optional<std::vector<std::string>> pobierz_statusy() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<std::vector<std::string>> wybory = odczyt_statusow::odczyt_statusow_proces();
    QGuiApplication::restoreOverrideCursor();
    return wybory;
}

// Splits at every occurrence and always returns at least one piece, keeping empty ones: "Nowe
// id>123" gives {"Nowe ", "123"}, a text without "id>" gives itself alone.
std::vector<std::string> podziel(const std::string& napis, std::string_view separator) {
    std::vector<std::string> kawalki;
    size_t poczatek = 0;
    for (size_t pozycja; (pozycja = napis.find(separator, poczatek)) != std::string::npos;
         poczatek = pozycja + separator.size()) {
        kawalki.push_back(napis.substr(poczatek, pozycja - poczatek));
    }
    kawalki.push_back(napis.substr(poczatek));
    return kawalki;
}

// Każdy zapis oddaje, czy wartość trafiła do pliku; false także wtedy, gdy pola nie dało się odczytać.
bool zapisz_token() {
    // A null field, as after the window is gone, counts as a failed save, so zapis_do_bazy shows
    // the error notice.
    if (!token_label_entry) {
        dziennik::wypisz("Błąd zapisu tokena");
        return false;
    }
    const bool zapisany = config::dodanie_pozycji(config::Klucz::token, token_label_entry->text().toStdString());
    dziennik::wypisz("token zapisany poprawnie");
    return zapisany;
}

bool zapisz_status(int n) {
    // Needs an open window, since the handle is dereferenced; n is 1..4. Text before the first
    // "id>" is stored as the status name, text after it as the id: "Nowe id>123" stores "Nowe "
    // and "123". "NIEAKTYWNE" has no separator, so its id becomes "0"; any other text without
    // "id>" rewrites only the name and leaves the stored id as it was.
    const std::string biezacy = (*listy_statusow[n - 1])->currentText().toStdString();
    const std::vector<std::string> kawalki = podziel(biezacy, separator_id);
    bool zapisany = config::dodanie_pozycji(config::klucz_status(n), kawalki[0]);
    if (biezacy == nieaktywne) {
        // The write comes before && zapisany so that short-circuiting never skips it after an
        // earlier failure.
        zapisany = config::dodanie_pozycji(config::klucz_status_id(n), "0") && zapisany;
    }
    if (kawalki.size() >= 2) {
        zapisany = config::dodanie_pozycji(config::klucz_status_id(n), kawalki[1]) && zapisany;
        dziennik::wypisz("status " + std::to_string(n) + " zapisany poprawnie");
    } else if (n == 1) {
        dziennik::wypisz("Błąd zapisu status 1 lub NIEAKTYWNE");
    } else {
        dziennik::wypisz("Błąd zapisu status " + std::to_string(n));
    }
    return zapisany;
}

// Stored value of klucz, or the fallback text when config::odczyt_bazy gives no value.
QString zapisane(config::Klucz klucz, const char* zastepczy) {
    return tekst(config::odczyt_bazy(klucz).value_or(zastepczy));
}

}  // namespace

// Fills every global handle before the window is shown, and the handlers read those globals; the
// status list is fetched once here and again on each key release in the token field.
void ustawienia_proces() {
    // Drugie okno nie powstaje: handlery sięgają do jednego zestawu widżetów, więc otwarte idzie na wierzch.
    if (okno_ustawienia && okno_ustawienia->isVisible()) {
        okno_ustawienia->showNormal();
        okno_ustawienia->raise();
        okno_ustawienia->activateWindow();
        return;
    }

    // 1. Osobne okno najwyższego poziomu, niemodalne: okno główne i jego menu działają dalej.
    auto* okno = new QWidget(nullptr, Qt::Window);
    okno->setObjectName("okno_ustawienia");
    okno->setWindowTitle("Ustawienia");
    okno->setWindowModality(Qt::NonModal);
    // Closing deletes the window, whose destroyed signal clears the handles, and closing it does
    // not quit the application even when it is the last window open.
    okno->setAttribute(Qt::WA_DeleteOnClose);
    okno->setAttribute(Qt::WA_QuitOnClose, false);
    wyzeruj_uchwyty();
    okno_ustawienia = okno;
    // Deletion of a closed window is deferred, so a newer window may already own the handles; they
    // are cleared only if they still point at this one.
    QObject::connect(okno, &QObject::destroyed, [okno] {
        if (okno_ustawienia == okno) {
            wyzeruj_uchwyty();
        }
    });

    // 2. Sześć ramek w jednej kolumnie.
    auto* siatka = nowa_siatka(okno);
    siatka->setContentsMargins(0, 0, 0, 0);
    // Untitled flat frames hold the token row and the buttons; the four status frames get a title
    // and a border.
    QGroupBox* frame_token = nowa_ramka("frame_token", QString(), true, okno);
    QGroupBox* ramki_statusow[4];
    for (int n = 1; n <= 4; ++n) {
        // The temporary byte array lives until the end of the statement, and the object name is
        // copied from it.
        ramki_statusow[n - 1] = nowa_ramka(QString("frame_status_%1").arg(n).toUtf8().constData(),
                                           QString("Ustawienia statusu %1").arg(n), false, okno);
    }
    QGroupBox* frame_button = nowa_ramka("frame_button", QString(), true, okno);
    // Column 1 holds the token frame in row 1, status frames 1..4 in rows 2..5 and the buttons in
    // row 6.
    uklad::umiesc(siatka, frame_token, 1, 1, Qt::AlignCenter, 5, 5);
    for (int n = 1; n <= 4; ++n) {
        uklad::umiesc(siatka, ramki_statusow[n - 1], 1, n + 1, Qt::AlignLeft | Qt::AlignVCenter, 5, 5);
    }
    uklad::umiesc(siatka, frame_button, 1, 6, Qt::AlignRight | Qt::AlignVCenter, 5, 5);

    // 3. Token, zapisywany przy każdym puszczeniu klawisza.
    nowa_etykieta("Token Baselinker", "token_label", frame_token, 1, 1);
    token_label_entry = new QLineEdit(frame_token);
    token_label_entry->setObjectName("token_label_entry");
    // Password echo hides the token on screen, while text() still returns it in full for saving.
    token_label_entry->setEchoMode(QLineEdit::Password);
    ustaw_szerokosc(token_label_entry, szerokosc_tokena);
    uklad::umiesc(siatka_ramki(frame_token), token_label_entry, 2, 1, Qt::AlignCenter, 5, 5);
    token_label_entry->setText(zapisane(config::Klucz::token, zastepczy_token));
    // Every key release, including arrows and modifier keys, saves the token and fetches the
    // status list again, each time holding the GUI thread.
    zdarzenia::przy_zdarzeniu(token_label_entry, QEvent::KeyRelease,
                              [](QEvent* zdarzenie) { zapis_token_on_press(static_cast<QKeyEvent*>(zdarzenie)); });

    // 4. Jedno pobranie listy statusów.
    const std::optional<std::vector<std::string>> wybory = pobierz_statusy();
    // After a failed fetch the lists have no choices and show only their stored text.
    const QStringList wybory_statusow = wybory ? jako_lista(*wybory) : QStringList{};

    // 5.
    motyw::ustaw_podpowiedz(token_label_entry, "Token znajdziesz w panelu BaseLinker, Moje konto>>API",
                            motyw::Rola::drugorzedny);

    // 6. Czas odświeżania: 5..120 sekund.
    nowa_etykieta("Czas odświeżenia(s)", "odczekanie_label", frame_token, 1, 2);
    QStringList sekundy;
    // 116 choices, "5" through "120"; a stored value outside them is still shown through
    // ustaw_biezacy.
    for (int s = 5; s <= 120; ++s) {
        sekundy.append(QString::number(s));
    }
    odczekanie_label_1_combo =
        nowa_lista("odczekanie_label_1_combo", frame_token, sekundy, szerokosc_odczekania, 2, 2);
    ustaw_biezacy(odczekanie_label_1_combo, zapisane(config::Klucz::odczekanie, zastepcze_odczekanie));
    motyw::ustaw_podpowiedz(odczekanie_label_1_combo,
                            "Ustawiaj ten parametr ostrożnie. Częste odpytanie API Baselinker może doprowadzić do "
                            "jego czasowego zablokowania szczególnie jeśli masz jeszcze inne programy "
                            "synchronizujące",
                            motyw::Rola::ostrzezenie);

    // 7.
    dziennik::wypisz(opis_wyniku(wybory));

    // 8. Status i dźwięk każdego kafelka.
    for (int n = 1; n <= 4; ++n) {
        QGroupBox* ramka = ramki_statusow[n - 1];
        nowa_etykieta(QString("Status %1").arg(n), QString("label_%1").arg(n), ramka, 1, 1);
        QComboBox* status =
            nowa_lista(QString("label_%1_combo").arg(n), ramka, wybory_statusow, szerokosc_listy, 2, 1);
        *listy_statusow[n - 1] = status;
        // A stored name is the text before the first "id>", so it holds no separator; saving it
        // unchanged rewrites the name and keeps the tile's id, unless it is "NIEAKTYWNE".
        ustaw_biezacy(status, zapisane(config::klucz_status(n), zastepczy_status));
        motyw::ustaw_podpowiedz(status, podpowiedzi_statusow[n - 1], motyw::Rola::drugorzedny);

        nowa_etykieta("Informuj dzwiękiem", QString("label_%1_notyfikacja").arg(n), ramka, 1, 2);
        QComboBox* dzwiek = nowa_lista(QString("label_%1_combo_notyfikacja").arg(n), ramka, QStringList{"TAK", "NIE"},
                                       szerokosc_listy, 2, 2);
        *listy_dzwieku[n - 1] = dzwiek;
        ustaw_biezacy(dzwiek, zapisane(config::klucz_status_sound(n), zastepczy_dzwiek));
        motyw::ustaw_podpowiedz(
            dzwiek, "Poinformuj mnie dzwiękiem jeśli ilość w statusie zwiększy się przynajmniej o jeden",
            motyw::Rola::drugorzedny);
    }

    // 9. Przyciski.
    QPushButton* zapisz = nowy_przycisk("Zapisz", "Button_zapisz", frame_button, 1);
    QPushButton* zapisz_zamknij = nowy_przycisk("Zapisz i zamknij", "Button_zapisz_zamknij", frame_button, 2);
    QPushButton* anuluj = nowy_przycisk("Anuluj", "Button_anuluj", frame_button, 3);
    // Zapisz keeps the window open; Zapisz i zamknij passes "zamknij" and closes only when every
    // write succeeds; Anuluj closes without saving, which deletes the window.
    QObject::connect(zapisz, &QPushButton::clicked, [] { zapis_do_bazy(); });
    QObject::connect(zapisz_zamknij, &QPushButton::clicked, [] { zapis_do_bazy("zamknij"); });
    QObject::connect(anuluj, &QPushButton::clicked, okno, &QWidget::close);

    // Tabulator przechodzi przez okno z góry na dół.
    QWidget* kolejnosc[] = {token_label_entry,         odczekanie_label_1_combo,  label_1_combo,
                            label_1_combo_notyfikacja, label_2_combo,             label_2_combo_notyfikacja,
                            label_3_combo,             label_3_combo_notyfikacja, label_4_combo,
                            label_4_combo_notyfikacja, zapisz,                    zapisz_zamknij,
                            anuluj};
    // Links each widget to the next: 13 widgets give 12 setTabOrder calls.
    for (size_t i = 1; i < std::size(kolejnosc); ++i) {
        QWidget::setTabOrder(kolejnosc[i - 1], kolejnosc[i]);
    }

    // Shown only now, once every handle a handler reads is set.
    okno->show();
    okno->raise();
    okno->activateWindow();
    token_label_entry->setFocus();
}

// The key event is not read. The token is saved and all four status lists get the fresh choices;
// after a failed fetch "NIEAKTYWNE" is the only choice, while each list keeps its current text
// through zamien_wybory.
void zapis_token_on_press(QKeyEvent*) {
    zapisz_token();
    const std::optional<std::vector<std::string>> wybory = pobierz_statusy();
    const QStringList nowe = wybory ? jako_lista(*wybory) : QStringList{nieaktywne};
    for (QComboBox** lista : listy_statusow) {
        // Null handles are skipped, as when this runs with no window open.
        if (*lista) {
            zamien_wybory(*lista, nowe);
        }
    }
}

void zapis_do_bazy(const std::optional<std::string>& zamknij) {
    // With no window there are no widgets to read, so nothing is written and no notice appears.
    if (!okno_ustawienia) {
        return;
    }
    // Każdy zapis idzie, nawet gdy poprzedni zawiódł; liczy się, czy zawiódł choć jeden.
    bool wszystko = zapisz_token();
    for (int n = 1; n <= 4; ++n) {
        wszystko = zapisz_status(n) && wszystko;
    }
    // The sound choice ("TAK", "NIE" or a stored text outside them) is stored as shown.
    for (int n = 1; n <= 4; ++n) {
        wszystko = config::dodanie_pozycji(config::klucz_status_sound(n),
                                           (*listy_dzwieku[n - 1])->currentText().toStdString()) &&
                   wszystko;
    }
    wszystko = config::dodanie_pozycji(config::Klucz::odczekanie,
                                       odczekanie_label_1_combo->currentText().toStdString()) &&
               wszystko;
    if (!wszystko) {
        // Okno zostaje otwarte także przy "Zapisz i zamknij": nic z wpisanego nie przepada.
        powiadomienie::pokaz(tytul_bledu_zapisu, tresc_bledu_zapisu);
        return;
    }
    powiadomienie::pokaz("Informacja", "Ustawienia zostały zapisane");
    // Closes only when every write succeeded and the caller passed "zamknij"; any other string or
    // none keeps the window open.
    if (zamknij == "zamknij" && okno_ustawienia) {
        okno_ustawienia->close();
    }
}

}  // namespace ustawienia
