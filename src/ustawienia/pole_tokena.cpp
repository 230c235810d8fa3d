#include "pole_tokena.h"

#include <QGroupBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>
#include <utility>

#include "config.h"
#include "dziennik.h"
#include "elementy_okna.h"
#include "motyw.h"
#include "odczyt_okna.h"
#include "powiadomienie.h"
#include "token_api.h"
#include "uklad.h"
#include "ustawienia.h"
#include "zdarzenia.h"

namespace pole_tokena {
namespace {

using ustawienia::token_label_entry;

// Stałe teksty wiersza tokena (etykieta, podpowiedź, nazwy obiektów) i jego linie dziennika bajt w bajt:
// czytelnicy dziennika i testy polegają na każdej literze.

// Przerwa w pisaniu tokena (dziecko okna, znika z nim) i czy pole zmieniło się bez puszczenia klawisza
// (wklejenie myszą), więc token trzeba zapisać przed pobraniem.
QTimer* pauza_tokena = nullptr;
bool token_bez_zapisu = false;
// Powiadomienie o odrzuconym, za długim tekście pola tokena czeka na pokazanie (odrzucony_token).
bool odrzucenie_tokena_w_toku = false;
// Co okno robi po przerwie w pisaniu, gdy token jest już zapisany.
std::function<void()> po_przerwie_w_pisaniu;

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
    if (odrzucenie_tokena_w_toku || !ustawienia::okno_ustawienia) {
        return;
    }
    odrzucenie_tokena_w_toku = true;
    QTimer::singleShot(0, ustawienia::okno_ustawienia, [] {
        odrzucenie_tokena_w_toku = false;
        powiadomienie::pokaz(ustawienia::tytul_dlugiego_tokena, ustawienia::tresc_dlugiego_tokena);
    });
}

// Sam token (puszczenie klawisza, przerwa w pisaniu po wklejeniu): jeden zapis.
void zapisz_token() {
    zapis_ustawien::Zapisy zapisy;
    if (dodaj_token(zapisy)) {
        wypisz_linie_tokena(zapis_ustawien::zapisz_razem(zapisy));
    }
}

// Po przerwie w pisaniu: token zmieniony bez puszczenia klawisza (wklejenie myszą) trzeba najpierw zapisać,
// bo pobranie bierze go z pliku.
void po_przerwie() {
    if (token_bez_zapisu) {
        token_bez_zapisu = false;
        zapisz_token();
    }
    if (po_przerwie_w_pisaniu) {
        po_przerwie_w_pisaniu();
    }
}

}  // namespace

void zbuduj(QGroupBox* frame_token, std::function<void()> po_przerwie_pisania) {
    po_przerwie_w_pisaniu = std::move(po_przerwie_pisania);
    elementy_okna::nowa_etykieta("Token Baselinker", "token_label", frame_token, 1, 1);
    token_label_entry = new QLineEdit(frame_token);
    token_label_entry->setObjectName("token_label_entry");
    token_label_entry->setEchoMode(QLineEdit::Password);
    // O znak więcej, niż przyjmuje walidator: wklejenie ponad długość pola dochodzi do walidatora za długie.
    token_label_entry->setMaxLength(token_api::najdluzszy_token + 1);
    token_label_entry->setValidator(new Dlugosc_tokena(token_label_entry));
    QObject::connect(token_label_entry, &QLineEdit::inputRejected, odrzucony_token);
    elementy_okna::ustaw_szerokosc(token_label_entry, ustawienia::szerokosc_tokena);
    uklad::umiesc(elementy_okna::siatka_ramki(frame_token), token_label_entry, 2, 1, Qt::AlignCenter, 5, 5);
    token_label_entry->setText(odczyt_okna::zapisane(config::Klucz::token, ustawienia::zastepczy_token));

    zdarzenia::przy_zdarzeniu(token_label_entry, QEvent::KeyRelease, [](QEvent*) { puszczenie_klawisza(); });
    QObject::connect(token_label_entry, &QLineEdit::textEdited, [] {
        odczyt_okna::zmieniony(config::Klucz::token);
        token_bez_zapisu = true;
        pauza_tokena->start();
    });
    pauza_tokena = new QTimer(ustawienia::okno_ustawienia);
    pauza_tokena->setSingleShot(true);
    pauza_tokena->setInterval(ustawienia::przerwa_w_pisaniu_ms);
    QObject::connect(pauza_tokena, &QTimer::timeout, po_przerwie);
}

void dodaj_podpowiedz() {
    motyw::ustaw_podpowiedz(token_label_entry, "Token znajdziesz w panelu BaseLinker, Moje konto>>API",
                            motyw::Rola::drugorzedny);
}

std::optional<std::string> token_z_pola() {
    if (!token_label_entry) {
        return std::nullopt;
    }
    return std::string(token_api::oczyszczony(token_label_entry->text().toStdString()));
}

bool dodaj_token(zapis_ustawien::Zapisy& zapisy) {
    const std::optional<std::string> token = token_z_pola();
    if (!token) {
        dziennik::wypisz("Błąd zapisu tokena");
        zapisy.wszystko = false;
        return false;
    }
    if (odczyt_okna::pomija_zastepstwo(zapisy, config::Klucz::token, token_label_entry->text())) {
        return false;
    }
    // Bez odstępów i znaków niewidocznych na końcach: wklejony token często niesie znak nowej linii, spację
    // albo niełamliwą spację.
    zapis_ustawien::dodaj(zapisy, config::Klucz::token, *token);
    return true;
}

void wypisz_linie_tokena(bool zapisany) {
    dziennik::wypisz(zapisany ? "token zapisany poprawnie" : "Błąd zapisu tokena");
}

void puszczenie_klawisza() {
    if (!token_label_entry) {
        return;
    }
    zapisz_token();
    token_bez_zapisu = false;
    if (pauza_tokena) {
        pauza_tokena->start();
    }
}

bool pisze_sie() {
    return pauza_tokena && pauza_tokena->isActive();
}

void wyzeruj() {
    pauza_tokena = nullptr;
    token_bez_zapisu = false;
    odrzucenie_tokena_w_toku = false;
    po_przerwie_w_pisaniu = nullptr;
}

}  // namespace pole_tokena
