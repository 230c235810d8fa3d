// Odświeżanie kafelków na prawdziwym oknie głównym (offscreen) z liczbami z podróbki usługi przez HTTPS:
// liczby, pasek stanu, nazwy na belkach, mrugnięcia belek i dźwięki przy wzroście, linia dat w dzienniku.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <random>

#include <QDateTime>
#include <QTime>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "dzwiek.h"
#include "falszywy_baselinker.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "motyw.h"
#include "pomoce.h"
#include "watek_gui.h"
#include "zdarzenia.h"
#include "zelvano.h"

namespace {

namespace fb = falszywy_baselinker;
using namespace std::chrono_literals;

const QColor zolty("#ffdb4f");
constexpr const char* token = "token-odswiezania";

// Podpowiedzi paska stanu, gdy nic nie zostało policzone (tabela stałych tekstów: teksty_test.cpp).
const QString bez_tokenu = "Brak tokena BaseLinker: wpisz go w Opcje → Ustawienia";
const QString bez_statusow = "Żaden kafelek nie ma statusu: wybierz statusy w Opcje → Ustawienia";
const QString zly_token = "Token zawiera niedozwolony znak: wpisz go ponownie w Opcje → Ustawienia";
const QColor zielony("#00d10a");

// Odpowiedź usługi dla jednego statusu w cyklu.
struct Odp {
    long long ilosc = 0;
    std::optional<std::string> blad;  // error_message usługi
    bool bez_polaczenia = false;      // odpowiedź, która nie jest JSON-em: "Błąd połączenia"
    bool odmowa = false;              // odmowa za przekroczony limit zapytań (ERROR_BLOCKED_TOKEN)
};
Odp ile(long long n) { return {n, std::nullopt, false, false}; }
Odp blad_uslugi(std::string tekst) { return {0, std::move(tekst), false, false}; }
Odp brak_polaczenia() { return {0, std::nullopt, true, false}; }
Odp odmowa_limitu() { return {0, std::nullopt, false, true}; }

// Jeden cykl: zmiany ustawień przed nim, odpowiedzi dla statusów i oczekiwany stan po nim.
struct Cykl {
    const char* opis;
    std::vector<std::pair<config::Klucz, std::string>> zmiany;
    std::map<std::string, Odp> odpowiedzi;  // status_id -> odpowiedź
    std::array<const char*, 4> liczby;
    const char* pasek;
    std::vector<int> mrugajace;  // kafelki, których belka mruga
    int dzwiekow = 0;
    double blokada_s = 0;  // inny proces trzyma plik ustawień tyle sekund od początku cyklu
};

// Zapis uśpienia: wątek, czas i tła czterech belek w chwili uśpienia.
struct Uspienie {
    std::thread::id watek;
    std::chrono::milliseconds czas;
    std::array<QColor, 4> tla;
};

class Odswiezanie : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;

    std::mutex blokada;
    std::map<std::string, Odp> odpowiedzi;
    std::vector<Uspienie> uspienia;
    std::vector<std::string> dzwieki;
    // Stan pulpitu widziany przy każdym zapytaniu do usługi (liczby i pasek stanu).
    std::vector<std::array<QString, 5>> stany_przy_zapytaniach;
    std::vector<std::array<QString, 4>> nazwy_przy_zapytaniach;  // teksty belek przy każdym zapytaniu
    std::vector<std::string> liczone_id;                         // status_id pierwszych stron, po kolei
    std::array<int, 4> zmiany_tla{};  // zdarzenia zmiany palety belek (wątek GUI)
    // Pierwsze strony zbudowane przed cyklem (przygotuj_strone), według liczby zamówień: zapytanie tylko
    // je wysyła. Czas zapytania liczy się do limitu czasu strony w programie (limit_czasu_getorders), a
    // budowanie strony z ponad stu tysiącami zamówień trwa pod ThreadSanitizerem sekundy.
    std::map<long long, fb::Odpowiedz> gotowe_strony;

    void SetUp() override {
        limit_zapytan::wyczysc();
        katalog.skopiuj_dane();
        config::tworzenie_bazy();
        config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
        config::dodanie_pozycji(config::Klucz::token, token);
        for (int n = 1; n <= 4; ++n) {
            config::dodanie_pozycji(config::klucz_status_id(n), std::to_string(100 + n));
            config::dodanie_pozycji(config::klucz_status(n), "Status " + std::to_string(n));
        }
        serwer.wskaz();
        serwer.ustaw_obsluge([this](const fb::Zapytanie& z) { return obsluz(z); });
        czekanie::ustaw_usypiacz([this](std::chrono::milliseconds czas) {
            const auto tla = watek_gui::wykonaj_z_wynikiem([] {
                std::array<QColor, 4> t;
                for (int n = 1; n <= 4 && zelvano::okno_root && zelvano::status_label(n); ++n) {
                    t[n - 1] = motyw::tlo(zelvano::status_label(n));
                }
                return t;
            });
            std::lock_guard<std::mutex> lock(blokada);
            uspienia.push_back({std::this_thread::get_id(), czas, tla});
        });
        dzwiek::ustaw_odtwarzacz([this](const std::string& sciezka) {
            std::lock_guard<std::mutex> lock(blokada);
            dzwieki.push_back(sciezka);
        });
        zelvano::zbuduj_okno();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isVisible(); }));
        for (int n = 1; n <= 4; ++n) {
            zdarzenia::przy_zdarzeniu(zelvano::status_label(n), QEvent::PaletteChange,
                                      [this, n](QEvent*) { ++zmiany_tla[n - 1]; });
        }
    }

    void TearDown() override {
        // Wątki mrugnięć kończą się przed zamknięciem okna i końcem zapisu uśpień: każdy ma wszystkie swoje
        // uśpienia (z zastępczym uśpieniem to chwila). Po ostatnim nie sięga już do niczego z testu.
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([this] { return mrugniecia_skonczone(); }))
            << "mrugnięcie nie skończyło się";
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;
        czekanie::ustaw_usypiacz(nullptr);
        dzwiek::ustaw_odtwarzacz(nullptr);
    }

    fb::Odpowiedz obsluz(const fb::Zapytanie& z) {
        // Pulpit w trakcie liczenia: widziany z wątku usługi przez wątek GUI.
        const auto [stan, nazwy] = watek_gui::wykonaj_z_wynikiem([] {
            std::array<QString, 5> s;
            std::array<QString, 4> b;
            for (int n = 1; n <= 5; ++n) {
                s[n - 1] = zelvano::status_label_ilosc(n)->text();
            }
            for (int n = 1; n <= 4; ++n) {
                b[n - 1] = zelvano::status_label(n)->text();
            }
            return std::make_pair(s, b);
        });
        const std::string parametry = z.parametry.value_or("");
        const auto od = parametry.find("\"status_id\":\"");
        const auto do_ = parametry.find('"', od + 13);
        const std::string id = od == std::string::npos ? "" : parametry.substr(od + 13, do_ - od - 13);
        const bool pierwsza = parametry.find("\"date_confirmed_from\":\"1\"") != std::string::npos;
        std::lock_guard<std::mutex> lock(blokada);
        stany_przy_zapytaniach.push_back(stan);
        nazwy_przy_zapytaniach.push_back(nazwy);
        if (pierwsza) {
            liczone_id.push_back(id);
        }
        auto it = odpowiedzi.find(id);
        const Odp odp = it == odpowiedzi.end() ? Odp{} : it->second;
        if (odp.bez_polaczenia) {
            return fb::surowa("<html>brama</html>", 502);
        }
        if (odp.odmowa) {
            return fb::odmowa_limitu();
        }
        if (odp.blad) {
            return fb::blad(*odp.blad);
        }
        if (!pierwsza) {
            return fb::strona_zamowien({});
        }
        const auto gotowa = gotowe_strony.find(odp.ilosc);
        return gotowa != gotowe_strony.end() ? gotowa->second : pierwsza_strona(odp.ilosc);
    }

    // Pierwsza strona z tyloma zamówieniami, każde z inną sekundą potwierdzenia.
    static fb::Odpowiedz pierwsza_strona(long long ilosc) {
        std::vector<fb::Zamowienie> zamowienia;
        for (long long i = 1; i <= ilosc; ++i) {
            zamowienia.push_back({fb::liczba(1700000000 + i), fb::liczba(1000 + i), ""});
        }
        return fb::strona_zamowien(zamowienia);
    }

    void przygotuj_strone(long long ilosc) {
        fb::Odpowiedz strona = pierwsza_strona(ilosc);
        std::lock_guard<std::mutex> lock(blokada);
        gotowe_strony[ilosc] = std::move(strona);
    }

    // Cykl jak w programie: update_dane na osobnym wątku, wątek GUI testu obsługuje w tym czasie zdarzenia.
    static bool cykl() { return pomoce::na_osobnym_watku(zelvano::update_dane, std::chrono::seconds(30)); }

    static std::array<QString, 5> stan_pulpitu() {
        std::array<QString, 5> s;
        for (int n = 1; n <= 5; ++n) {
            s[n - 1] = zelvano::status_label_ilosc(n)->text();
        }
        return s;
    }

    // Uśpienia mrugnięć (0,2 s), pogrupowane po wątkach, w kolejności zapisu.
    std::map<std::thread::id, std::vector<Uspienie>> mrugniecia() {
        std::lock_guard<std::mutex> lock(blokada);
        std::map<std::thread::id, std::vector<Uspienie>> wynik;
        for (const auto& u : uspienia) {
            if (u.czas == 200ms) {
                wynik[u.watek].push_back(u);
            }
        }
        return wynik;
    }

    // Każdy wątek mrugnięcia ma już wszystkie osiem uśpień.
    bool mrugniecia_skonczone() {
        for (const auto& [watek, lista] : mrugniecia()) {
            if (lista.size() < 8) {
                return false;
            }
        }
        return true;
    }

    void wyczysc_zapis() {
        std::lock_guard<std::mutex> lock(blokada);
        uspienia.clear();
        dzwieki.clear();
        stany_przy_zapytaniach.clear();
        nazwy_przy_zapytaniach.clear();
        liczone_id.clear();
        zmiany_tla = {};
    }

    void przebiegnij(const std::vector<Cykl>& cykle) {
        for (const Cykl& c : cykle) {
            SCOPED_TRACE(c.opis);
            for (const auto& [klucz, wartosc] : c.zmiany) {
                config::dodanie_pozycji(klucz, wartosc);
            }
            {
                std::lock_guard<std::mutex> lock(blokada);
                odpowiedzi = c.odpowiedzi;
            }
            wyczysc_zapis();
            dziennik.wyczysc();
            const auto przed = stan_pulpitu();
            std::array<QString, 4> nazwy_przed;
            for (int n = 1; n <= 4; ++n) {
                nazwy_przed[n - 1] = zelvano::status_label(n)->text();
            }
            // Kafelki liczone po kolei, wszystkie cztery, także gdy kafelek 1 zawiedzie; bez statusu (id "0"
            // albo pusty) kafelek nie pyta usługi wcale. Plik zajęty od początku cyklu: po pierwszym
            // nieudanym odczycie cykl nie czyta już pliku ani nie pyta usługi.
            std::vector<std::string> oczekiwane_id;
            for (int n = 1; n <= 4; ++n) {
                const std::string id = config::odczyt_bazy(config::klucz_status_id(n)).value_or("<brak>");
                if (c.blokada_s == 0 && !id.empty() && id != "0") {
                    oczekiwane_id.push_back(id);
                }
            }

            std::optional<pomoce::Blokada_innego_procesu> blokada_pliku;
            if (c.blokada_s > 0) {
                blokada_pliku.emplace(c.blokada_s);
                ASSERT_TRUE(blokada_pliku->zalozona);
            }
            ASSERT_TRUE(cykl());
            // Mrugnięcia trwają jeszcze po cyklu: czekamy na wszystkie oczekiwane, potem chwilę na nadmiarowe.
            const std::size_t ile_mrugniec = c.mrugajace.size();
            EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] {
                std::size_t pelne = 0;
                for (const auto& [w, lista] : mrugniecia()) {
                    pelne += lista.size() == 8 ? 1 : 0;
                }
                std::lock_guard<std::mutex> lock(blokada);
                return pelne == ile_mrugniec && dzwieki.size() == static_cast<std::size_t>(c.dzwiekow);
            }));
            QTest::qWait(50);

            // Wszystkie liczenia przed pierwszą zmianą pulpitu: liczby, pasek stanu i belki jeszcze sprzed cyklu.
            {
                std::lock_guard<std::mutex> lock(blokada);
                EXPECT_EQ(stany_przy_zapytaniach.empty(), oczekiwane_id.empty());
                for (const auto& stan : stany_przy_zapytaniach) {
                    EXPECT_EQ(stan, przed);
                }
                for (const auto& nazwy : nazwy_przy_zapytaniach) {
                    EXPECT_EQ(nazwy, nazwy_przed);
                }
                EXPECT_EQ(liczone_id, oczekiwane_id);
            }
            for (int n = 1; n <= 4; ++n) {
                EXPECT_EQ(zelvano::status_label_ilosc(n)->text(), QString::fromUtf8(c.liczby[n - 1])) << "kafelek " << n;
            }
            EXPECT_EQ(zelvano::status_label_ilosc_5->text(), QString::fromUtf8(c.pasek));

            // Mrugnięcia: osiem zmian tła, na przemian zielone i żółte, koniec na żółtym; tylko oczekiwane belki.
            const auto watki_mrugniec = mrugniecia();
            EXPECT_EQ(watki_mrugniec.size(), c.mrugajace.size());
            // Belka wątku: ta, która przy każdym jego uśpieniu ma na przemian zielone i żółte tło. Mrugnięcia
            // kilku belek biegną równolegle, więc wątkowi może pasować kilka belek: szukamy przypisania
            // różnych belek wątkom.
            std::vector<std::vector<int>> kandydaci;
            for (const auto& [w, lista] : watki_mrugniec) {
                ASSERT_EQ(lista.size(), 8u);
                std::vector<int> pasujace;
                for (int n = 1; n <= 4; ++n) {
                    bool pasuje = true;
                    for (std::size_t i = 0; i < lista.size(); ++i) {
                        pasuje = pasuje && lista[i].tla[n - 1] == (i % 2 == 0 ? zielony : zolty);
                    }
                    if (pasuje) {
                        pasujace.push_back(n);
                    }
                }
                kandydaci.push_back(pasujace);
            }
            std::vector<int> mrugnely;
            std::vector<int> oczekiwane = c.mrugajace;
            std::sort(oczekiwane.begin(), oczekiwane.end());
            do {
                bool zgodne = oczekiwane.size() == kandydaci.size();
                for (std::size_t i = 0; zgodne && i < kandydaci.size(); ++i) {
                    zgodne = std::find(kandydaci[i].begin(), kandydaci[i].end(), oczekiwane[i]) != kandydaci[i].end();
                }
                if (zgodne) {
                    mrugnely = oczekiwane;
                    break;
                }
            } while (std::next_permutation(oczekiwane.begin(), oczekiwane.end()));
            EXPECT_THAT(mrugnely, ::testing::UnorderedElementsAreArray(c.mrugajace));
            for (int n = 1; n <= 4; ++n) {
                const bool mruga = std::find(c.mrugajace.begin(), c.mrugajace.end(), n) != c.mrugajace.end();
                EXPECT_EQ(zmiany_tla[n - 1], mruga ? 8 : 0) << "belka " << n;
                EXPECT_EQ(motyw::tlo(zelvano::status_label(n)), zolty) << "belka " << n;
            }
            {
                std::lock_guard<std::mutex> lock(blokada);
                EXPECT_EQ(dzwieki, std::vector<std::string>(c.dzwiekow, "data/noty.wav"));
            }

            // Na koniec cyklu belki mają nazwy z ustawień.
            for (int n = 1; n <= 4; ++n) {
                const auto nazwa = config::odczyt_bazy(config::klucz_status(n));
                ASSERT_TRUE(nazwa);
                EXPECT_EQ(zelvano::status_label(n)->text(), QString::fromStdString(*nazwa)) << "belka " << n;
            }
        }
    }

    static std::pair<config::Klucz, std::string> dzwiek_kafelka(int n, std::string flaga) {
        return {config::klucz_status_sound(n), std::move(flaga)};
    }
};

std::map<std::string, Odp> wszystkie(Odp a, Odp b, Odp c, Odp d) {
    return {{"101", std::move(a)}, {"102", std::move(b)}, {"103", std::move(c)}, {"104", std::move(d)}};
}

TEST_F(Odswiezanie, WzrostyMrugajaDzwiekTylkoPrzyFladzeTAK) {
    przebiegnij({
        {"pierwszy cykl: z \"..\" bez powiadomień", {}, wszystkie(ile(3), ile(3), ile(3), ile(3)),
         {"3", "3", "3", "3"}, "OK", {}, 0},
        {"kafelek 2 z 3 na 5 z TAK", {dzwiek_kafelka(2, "TAK")}, wszystkie(ile(3), ile(5), ile(3), ile(3)),
         {"3", "5", "3", "3"}, "OK", {2}, 1},
        {"kafelek 2 z 5 na 7 z NIE", {dzwiek_kafelka(2, "NIE")}, wszystkie(ile(3), ile(7), ile(3), ile(3)),
         {"3", "7", "3", "3"}, "OK", {2}, 0},
        {"kafelek 2 z 7 na 9 z tak", {dzwiek_kafelka(2, "tak")}, wszystkie(ile(3), ile(9), ile(3), ile(3)),
         {"3", "9", "3", "3"}, "OK", {2}, 0},
        {"równa i malejąca liczba", {dzwiek_kafelka(2, "TAK")}, wszystkie(ile(3), ile(9), ile(1), ile(0)),
         {"3", "9", "1", "0"}, "OK", {}, 0},
        {"trzy wzrosty, dwa z TAK", {dzwiek_kafelka(1, "TAK"), dzwiek_kafelka(2, "NIE"), dzwiek_kafelka(3, "TAK")},
         wszystkie(ile(4), ile(10), ile(1), ile(6)), {"4", "10", "1", "6"}, "OK", {1, 2, 4}, 2},
        {"wzrost o wiele cyfr", {}, wszystkie(ile(4), ile(10), ile(1), ile(1234)), {"4", "10", "1", "1234"}, "OK",
         {4}, 1},
    });
}

TEST_F(Odswiezanie, BladKafelka1CzysciLiczbyINastepnyCyklNiePowiadamia) {
    const std::string dlugi_blad =
        "Nieprawidłowy token API lub konto zablokowane: sprawdź token w ustawieniach konta (kod 403)";
    przebiegnij({
        {"udany cykl", {}, wszystkie(ile(2), ile(2), ile(2), ile(2)), {"2", "2", "2", "2"}, "OK", {}, 0},
        {"kafelek 1 bez połączenia, pozostałe rosną", {}, wszystkie(brak_polaczenia(), ile(5), ile(5), ile(5)),
         {"", "", "", ""}, "Błąd połączenia", {}, 0},
        {"po błędzie wszystkie wyżej, bez powiadomień", {}, wszystkie(ile(9), ile(9), ile(9), ile(9)),
         {"9", "9", "9", "9"}, "OK", {}, 0},
        {"kafelek 1 z błędem usługi", {}, wszystkie(blad_uslugi(dlugi_blad), ile(12), blad_uslugi("inny"), ile(12)),
         {"", "", "", ""}, dlugi_blad.c_str(), {}, 0},
        {"błąd usługi z samych cyfr to nadal błąd", {}, wszystkie(blad_uslugi("500"), ile(1), ile(1), ile(1)),
         {"", "", "", ""}, "500", {}, 0},
        {"znów udany", {}, wszystkie(ile(1), ile(1), ile(1), ile(1)), {"1", "1", "1", "1"}, "OK", {}, 0},
    });
}

// Odmowa za limit na kafelku 2 kończy liczenie cyklu: kafelków 3 i 4 się nie pyta, pokazują ten sam tekst.
// Kafelek 1 się policzył, ale pasek stanu nie mówi "OK": mówi o odmowie i o następnej próbie, bo trzy
// kafelki nie odświeżą się aż do końca przerwy. W przerwie następny cykl nie wysyła nic.
TEST_F(Odswiezanie, OdmowaZaLimitKonczyLiczenieIPasekPodajeGodzineProby) {
    const std::string odmowa(fb::tekst_odmowy);
    odpowiedzi = {{"101", ile(3)}, {"102", odmowa_limitu()}, {"103", ile(5)}, {"104", ile(6)}};
    ASSERT_TRUE(cykl());
    EXPECT_EQ(liczone_id, (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(serwer.ile_zapytan(), 3u);  // kafelek 1: strona i pusta strona; kafelek 2: odmowa
    const QString q_odmowa = QString::fromStdString(odmowa);
    const auto po_odmowie = stan_pulpitu();
    EXPECT_EQ((std::array<QString, 4>{po_odmowie[0], po_odmowie[1], po_odmowie[2], po_odmowie[3]}),
              (std::array<QString, 4>{"3", q_odmowa, q_odmowa, q_odmowa}));
    const QString poczatek_paska = q_odmowa + QString::fromUtf8(" – ponowna próba o ");
    ASSERT_TRUE(po_odmowie[4].startsWith(poczatek_paska)) << po_odmowie[4].toStdString();
    EXPECT_TRUE(QTime::fromString(po_odmowie[4].mid(poczatek_paska.size()), "HH:mm:ss").isValid())
        << po_odmowie[4].toStdString();
    // Tekst odmowy w dzienniku raz: z odpowiedzi, nie z kafelków, których nie pytano.
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(), odmowa), 1);

    serwer.wyczysc_zapis();
    ASSERT_TRUE(cykl());
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
    const QDateTime proba = QDateTime::currentDateTime().addSecs(60);
    const QString pasek = zelvano::status_label_ilosc(5)->text();
    const QString poczatek = q_odmowa + QString::fromUtf8(" – ponowna próba o ");
    ASSERT_TRUE(pasek.startsWith(poczatek)) << pasek.toStdString();
    const QTime godzina = QTime::fromString(pasek.mid(poczatek.size()), "HH:mm:ss");
    ASSERT_TRUE(godzina.isValid()) << pasek.toStdString();
    EXPECT_LE(std::abs(godzina.secsTo(proba.time())), 2) << pasek.toStdString();
    EXPECT_EQ(stan_pulpitu()[0], "");
}

TEST_F(Odswiezanie, BladKafelka3PokazujeTekstIPowrotBezPowiadomienia) {
    przebiegnij({
        {"udany cykl", {}, wszystkie(ile(1), ile(1), ile(1), ile(1)), {"1", "1", "1", "1"}, "OK", {}, 0},
        {"kafelek 3 z błędem usługi, kafelek 2 rośnie", {},
         wszystkie(ile(1), ile(2), blad_uslugi("Status o tym numerze nie istnieje"), ile(1)),
         {"1", "2", "Status o tym numerze nie istnieje", "1"}, "OK", {2}, 1},
        {"kafelek 3 bez połączenia", {}, wszystkie(ile(1), ile(2), brak_polaczenia(), ile(1)),
         {"1", "2", "Błąd połączenia", "1"}, "OK", {}, 0},
        {"kafelek 3 wraca bez powiadomienia", {}, wszystkie(ile(1), ile(2), ile(7), ile(1)), {"1", "2", "7", "1"},
         "OK", {}, 0},
        {"kafelek 3 znów rośnie", {}, wszystkie(ile(1), ile(2), ile(8), ile(1)), {"1", "2", "8", "1"}, "OK", {3}, 1},
    });
}

TEST_F(Odswiezanie, ZmianaStatusuMiedzyCyklamiLiczyNowyIPokazujeNazwe) {
    auto odpowiedzi = wszystkie(ile(1), ile(1), ile(1), ile(2));
    odpowiedzi["204"] = ile(6);
    odpowiedzi["304"] = ile(3);
    przebiegnij({
        {"stary status", {}, odpowiedzi, {"1", "1", "1", "2"}, "OK", {}, 0},
        {"nowy status z większą liczbą",
         {{config::Klucz::status_4, "Wysłane"}, {config::Klucz::status_4_id, "204"}}, odpowiedzi,
         {"1", "1", "1", "6"}, "OK", {4}, 1},
        {"kolejny status z mniejszą liczbą",
         {{config::Klucz::status_4, "Zwroty \"pilne\""}, {config::Klucz::status_4_id, "304"}}, odpowiedzi,
         {"1", "1", "1", "3"}, "OK", {}, 0},
    });
    EXPECT_EQ(zelvano::status_label_4->text(), "Zwroty \"pilne\"");
}

// Plik ustawień zajęty przez inny proces dłużej niż 5 s: odczyt id kafelka 1 nie daje wartości. Licznik nie
// wysyła wtedy pustego id (usługa policzyłaby inne zamówienia i pod "OK" stanęłaby obca liczba), tylko
// kończy jak po błędzie połączenia; następny cykl nie powiadamia o wzroście, którego nie było.
TEST_F(Odswiezanie, ZajetyPlikUstawienNieDajeObcejLiczbyAniFalszywegoWzrostu) {
    przebiegnij({
        {"udany cykl", {}, wszystkie(ile(3), ile(3), ile(3), ile(3)), {"3", "3", "3", "3"}, "OK", {}, 0},
        {"plik zajęty 6,5 s od początku cyklu", {}, wszystkie(ile(3), ile(3), ile(3), ile(3)), {"", "", "", ""},
         config::tekst_problemu(config::Problem::zajety).data(), {}, 0, 6.5},
        {"następny cykl bez powiadomień", {}, wszystkie(ile(3), ile(3), ile(3), ile(3)), {"3", "3", "3", "3"}, "OK",
         {}, 0},
    });
    for (const auto& z : serwer.zapytania()) {
        ASSERT_TRUE(z.parametry);
        EXPECT_EQ(z.parametry->find(R"("status_id":"")"), std::string::npos) << *z.parametry;
    }
}

// Plik ustawień, którego nie da się odczytać (uszkodzony: losowe bajty zamiast bazy; katalog w miejscu
// pliku), mówi o tym na pasku stanu z nazwą zelvano.db, nie "Błąd połączenia": bez zapytań do usługi, liczby
// puste, belki z nazwami, jakie były. Gdy plik wraca, wraca zwykły cykl.
TEST_F(Odswiezanie, NieczytelnyPlikUstawienNaPaskuStanuNieJakoPolaczenie) {
    {
        std::lock_guard<std::mutex> lock(blokada);
        odpowiedzi = wszystkie(ile(2), ile(2), ile(2), ile(2));
    }
    ASSERT_TRUE(cykl());
    ASSERT_EQ(zelvano::status_label_ilosc_5->text(), "OK");
    const std::array<QString, 5> belki_przed = {zelvano::status_label(1)->text(), zelvano::status_label(2)->text(),
                                                zelvano::status_label(3)->text(), zelvano::status_label(4)->text()};
    std::filesystem::rename("zelvano.db", "dobry.db");
    std::mt19937 los(7);
    std::string smieci(3000, '\0');
    for (char& z : smieci) {
        z = static_cast<char>(los());
    }
    const struct {
        const char* opis;
        bool katalog;
        config::Problem problem;
    } przypadki[] = {
        {"3000 losowych bajtów", false, config::Problem::uszkodzony},
        {"katalog w miejscu pliku", true, config::Problem::nieczytelny},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        std::filesystem::remove_all("zelvano.db");
        if (p.katalog) {
            std::filesystem::create_directory("zelvano.db");
        } else {
            std::ofstream("zelvano.db", std::ios::binary) << smieci;
        }
        const std::size_t zapytan = serwer.ile_zapytan();
        ASSERT_TRUE(cykl());
        EXPECT_EQ(serwer.ile_zapytan(), zapytan);
        EXPECT_EQ(zelvano::status_label_ilosc_5->text(),
                  QString::fromStdString(std::string(config::tekst_problemu(p.problem))));
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(zelvano::status_label_ilosc(n)->text(), "") << n;
            EXPECT_EQ(zelvano::status_label(n)->text(), belki_przed[n - 1]) << n;
        }
    }
    std::filesystem::remove_all("zelvano.db");
    std::filesystem::rename("dobry.db", "zelvano.db");
    ASSERT_TRUE(cykl());
    EXPECT_EQ(zelvano::status_label_ilosc_5->text(), "OK");
}

// Kafelek bez statusu (nowy plik: pusty id; zapisane "NIEAKTYWNE": "0") nie pyta usługi: ma 0, a cykl
// idzie dalej jak każdy udany. Pusty albo zerowy status_id usługa mogłaby wziąć za brak filtra.
TEST_F(Odswiezanie, KafelkiBezStatusuNiePytajaUslugi) {
    struct Przypadek {
        const char* opis;
        std::array<const char*, 4> id;
        std::array<const char*, 4> liczby;
        std::vector<std::string> liczone;  // status_id pierwszych stron
        std::size_t zapytan;
        QString pasek = "OK";
    };
    const std::vector<Przypadek> przypadki = {
        {"nowy plik: cztery puste id", {"", "", "", ""}, {"0", "0", "0", "0"}, {}, 0, bez_statusow},
        {"kafelki 2-4 NIEAKTYWNE", {"101", "0", "0", "0"}, {"3", "0", "0", "0"}, {"101"}, 2},
        {"kafelek 1 bez statusu, reszta liczona", {"0", "102", "", "104"}, {"0", "5", "0", "7"}, {"102", "104"}, 4},
        {"id z odstępem to nadal status", {" 0", "00", "0", "0"}, {"0", "0", "0", "0"}, {" 0", "00"}, 2},
        {"wszystkie NIEAKTYWNE", {"0", "0", "0", "0"}, {"0", "0", "0", "0"}, {}, 0, bez_statusow},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        for (int n = 1; n <= 4; ++n) {
            config::dodanie_pozycji(config::klucz_status_id(n), p.id[n - 1]);
            config::dodanie_pozycji(config::klucz_status(n), "NIEAKTYWNE");
        }
        {
            std::lock_guard<std::mutex> lock(blokada);
            odpowiedzi = {{"101", ile(3)}, {"102", ile(5)}, {"104", ile(7)}};
        }
        // Wzrosty poprzedniego przypadku jeszcze mrugają: zapis czyści się po nich.
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([this] { return mrugniecia_skonczone(); }));
        wyczysc_zapis();
        serwer.wyczysc_zapis();
        dziennik.wyczysc();
        ASSERT_TRUE(cykl());
        EXPECT_EQ(serwer.ile_zapytan(), p.zapytan);
        {
            std::lock_guard<std::mutex> lock(blokada);
            EXPECT_EQ(liczone_id, p.liczone);
        }
        EXPECT_EQ(stan_pulpitu(), (std::array<QString, 5>{p.liczby[0], p.liczby[1], p.liczby[2], p.liczby[3], p.pasek}));
        std::vector<std::string> listy;
        for (const auto& linia : dziennik.linie()) {
            if (!linia.empty() && linia.front() == '[') {
                listy.push_back(linia);
            }
        }
        EXPECT_EQ(listy.size(), 1u);
        if (std::string(p.id[0]).empty() || std::string(p.id[0]) == "0") {
            EXPECT_EQ(listy, std::vector<std::string>{"[]"});
        }
    }
}

// Kafelek 1 bez statusu: pierwszy kafelek ze statusem rozstrzyga o cyklu tak jak zwykle kafelek 1. Jego błąd
// czyści liczby i staje na pasku stanu (po odmowie z godziną następnej próby), błąd dalszego kafelka nie.
// Linia dat w dzienniku zostaje kafelka 1 (bez statusu: pusta lista).
TEST_F(Odswiezanie, PierwszyKafelekZeStatusemRozstrzygaGdyKafelek1BezStatusu) {
    config::dodanie_pozycji(config::klucz_status_id(1), "0");
    const QString odmowa = QString::fromStdString(std::string(fb::tekst_odmowy));
    przebiegnij({
        {"udany cykl", {}, wszystkie(ile(1), ile(2), ile(2), ile(2)), {"0", "2", "2", "2"}, "OK", {}, 0},
        {"kafelek 2 z błędem usługi", {}, wszystkie(ile(1), blad_uslugi("Zły token"), ile(3), ile(3)),
         {"", "", "", ""}, "Zły token", {}, 0},
        {"kafelek 2 bez połączenia", {}, wszystkie(ile(1), brak_polaczenia(), ile(3), ile(3)), {"", "", "", ""},
         "Błąd połączenia", {}, 0},
        {"po błędzie bez powiadomień", {}, wszystkie(ile(1), ile(4), ile(4), ile(4)), {"0", "4", "4", "4"}, "OK", {},
         0},
        {"błąd kafelka 3 nie rozstrzyga", {}, wszystkie(ile(1), ile(5), blad_uslugi("inny"), ile(5)),
         {"0", "5", "inny", "5"}, "OK", {2, 4}, 2},
        {"kafelki 1 i 2 bez statusu: rozstrzyga kafelek 3", {{config::klucz_status_id(2), ""}},
         wszystkie(ile(1), ile(9), blad_uslugi("Status nie istnieje"), ile(5)), {"", "", "", ""},
         "Status nie istnieje", {}, 0},
    });
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(), "[]"), 1) << "linia dat kafelka 1 bez statusu";

    // Odmowa za limit na kafelku wiodącym: pasek stanu z godziną następnej próby przez całą przerwę.
    config::dodanie_pozycji(config::klucz_status_id(2), "102");
    odpowiedzi = wszystkie(ile(1), odmowa_limitu(), ile(3), ile(3));
    ASSERT_TRUE(cykl());
    for (int proba = 0; proba < 2; ++proba) {
        SCOPED_TRACE(proba == 0 ? "odmowa" : "cykl w przerwie");
        const QString pasek = zelvano::status_label_ilosc(5)->text();
        const QString poczatek = odmowa + QString::fromUtf8(" – ponowna próba o ");
        ASSERT_TRUE(pasek.startsWith(poczatek)) << pasek.toStdString();
        EXPECT_TRUE(QTime::fromString(pasek.mid(poczatek.size()), "HH:mm:ss").isValid()) << pasek.toStdString();
        EXPECT_EQ(zelvano::status_label_ilosc(2)->text(), "");
        serwer.wyczysc_zapis();
        ASSERT_TRUE(cykl());
        EXPECT_EQ(serwer.ile_zapytan(), 0u);
    }
}

// Bez tokenu (zapisany pusty tekst, także same odstępy) i z tokenem, którego nie da się wysłać (znak sterujący
// w środku), nic nie jest liczone: żadnego zapytania, a pasek stanu mówi, co zrobić. Bez kafelka ze statusem
// też: zera i podpowiedź, najpierw o tokenie. Token z odstępami na końcach liczy się normalnie.
TEST_F(Odswiezanie, BezTokenuAlboStatusowPasekMowiCoZrobic) {
    struct Przypadek {
        const char* opis;
        std::string token;
        std::array<const char*, 4> id;
        std::array<QString, 5> pulpit;
        std::size_t zapytan;
    };
    const std::vector<Przypadek> przypadki = {
        {"nowy użytkownik: bez tokenu i statusów", "", {"", "", "", ""}, {"0", "0", "0", "0", bez_tokenu}, 0},
        {"bez tokenu, ze statusami", "", {"101", "0", "103", "0"}, {"", "", "", "", bez_tokenu}, 0},
        {"token z samych odstępów", " \r\n\t", {"101", "102", "103", "104"}, {"", "", "", "", bez_tokenu}, 0},
        {"token bez statusów", "tok", {"0", "", "0", "0"}, {"0", "0", "0", "0", bez_statusow}, 0},
        {"token ze znakiem sterującym", "ab\x01" "cd", {"0", "102", "", "0"}, {"", "", "", "", zly_token}, 0},
        {"token z końcem linii w środku", "ab\ncd\n", {"101", "0", "0", "0"}, {"", "", "", "", zly_token}, 0},
        {"token wklejony z końcem linii", "tok\n", {"101", "0", "103", "0"}, {"3", "0", "5", "0", "OK"}, 4},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        config::dodanie_pozycji(config::Klucz::token, p.token);
        for (int n = 1; n <= 4; ++n) {
            config::dodanie_pozycji(config::klucz_status_id(n), p.id[n - 1]);
        }
        {
            std::lock_guard<std::mutex> lock(blokada);
            odpowiedzi = wszystkie(ile(3), ile(4), ile(5), ile(6));
        }
        serwer.wyczysc_zapis();
        ASSERT_TRUE(cykl());
        EXPECT_EQ(serwer.ile_zapytan(), p.zapytan);
        for (const auto& z : serwer.zapytania()) {
            EXPECT_EQ(z.naglowek("X-BLToken"), "tok");
        }
        EXPECT_EQ(stan_pulpitu(), p.pulpit);
    }
}

// Odmowa za limit na kafelku 2 nie zmienia kafelka bez statusu w pytany: ten nie wysyła nic i pokazuje 0,
// a pasek stanu mówi o odmowie, nie "OK".
TEST_F(Odswiezanie, KafelekBezStatusuPoOdmowieNicNieWysyla) {
    config::dodanie_pozycji(config::klucz_status_id(3), "0");
    odpowiedzi = {{"101", ile(3)}, {"102", ile(5)}, {"104", ile(6)}};
    ASSERT_TRUE(cykl());
    EXPECT_EQ(stan_pulpitu(), (std::array<QString, 5>{"3", "5", "0", "6", "OK"}));
    odpowiedzi["102"] = odmowa_limitu();
    serwer.wyczysc_zapis();
    ASSERT_TRUE(cykl());
    EXPECT_EQ(serwer.ile_zapytan(), 3u);  // kafelek 1: strona i pusta strona; kafelek 2: odmowa
    const QString q_odmowa = QString::fromStdString(std::string(fb::tekst_odmowy));
    const auto pulpit = stan_pulpitu();
    EXPECT_EQ((std::array<QString, 4>{pulpit[0], pulpit[1], pulpit[2], pulpit[3]}),
              (std::array<QString, 4>{"3", q_odmowa, "0", q_odmowa}));
    EXPECT_TRUE(pulpit[4].startsWith(q_odmowa + QString::fromUtf8(" – ponowna próba o "))) << pulpit[4].toStdString();
}

// Gdy nazw i flag dźwięku nie da się odczytać (plik bez tych kolumn), belki zachowują dotychczasowe nazwy,
// a wzrost mruga bez dźwięku; token i id dają się odczytać, więc kafelki się liczą.
TEST_F(Odswiezanie, NieczytelneNazwyIFlagiZostawiajaNazwyBezDzwieku) {
    {
        std::lock_guard<std::mutex> lock(blokada);
        odpowiedzi = wszystkie(ile(1), ile(1), ile(1), ile(1));
    }
    ASSERT_TRUE(cykl());
    ASSERT_EQ(zelvano::status_label_ilosc_1->text(), "1");
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, status_1_id text, status_2_id text, "
                                          "status_3_id text, status_4_id text, odczekanie text);"
                                          "INSERT INTO ustawienia VALUES ('token-odswiezania', '101', '102', '103', '104', '5')"),
              "");
    {
        std::lock_guard<std::mutex> lock(blokada);
        odpowiedzi = wszystkie(ile(4), ile(4), ile(4), ile(4));
        dzwieki.clear();
    }
    // Nieudany odczyt nazwy pisze linię dziennika w chwili odczytu: wtedy liczby mają już być ustawione.
    std::mutex blokada_odczytow;
    std::vector<std::array<QString, 5>> pulpit_przy_odczycie_nazw;
    dziennik::ustaw_ujscie([&](std::string_view linia) {
        if (linia.starts_with("Nie mogę ofczytać kolumny status_") &&
            !linia.starts_with("Nie mogę ofczytać kolumny status_sound")) {
            const auto stan = watek_gui::wykonaj_z_wynikiem([] { return stan_pulpitu(); });
            std::lock_guard<std::mutex> lock(blokada_odczytow);
            pulpit_przy_odczycie_nazw.push_back(stan);
        }
    });
    ASSERT_TRUE(cykl());
    dziennik::ustaw_ujscie(nullptr);
    {
        std::lock_guard<std::mutex> lock(blokada_odczytow);
        ASSERT_EQ(pulpit_przy_odczycie_nazw.size(), 4u);
        for (const auto& stan : pulpit_przy_odczycie_nazw) {
            EXPECT_EQ(stan, (std::array<QString, 5>{"4", "4", "4", "4", "OK"}));
        }
    }
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return mrugniecia().size() == 4; }));
    QTest::qWait(50);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(zelvano::status_label_ilosc(n)->text(), "4");
        EXPECT_EQ(zelvano::status_label(n)->text(), QString("Status %1").arg(n));
    }
    EXPECT_EQ(zelvano::status_label_ilosc_5->text(), "OK");
    std::lock_guard<std::mutex> lock(blokada);
    EXPECT_TRUE(dzwieki.empty());
}

// Linia dziennika z datami wejścia w status zamówień kafelka 1.
TEST_F(Odswiezanie, DatyKafelka1WDzienniku) {
    struct Przypadek {
        const char* opis;
        std::vector<fb::Odpowiedz> strony;
        std::optional<std::string> linia;
    };
    const std::vector<Przypadek> przypadki = {
        {"bez zamówień", {fb::strona_zamowien({})}, "[]"},
        {"dwie strony",
         {fb::strona_zamowien({{"1700000100", "10", ""}, {"1700000050", "20", ""}}),
          fb::strona_zamowien({{"1700000300", "30", ""}}), fb::strona_zamowien({})},
         "[1700000100, 1700000050, 1700000300]"},
        {"wartość nie liczbowa jako tekst JSON",
         {fb::strona_zamowien({{"\"wczoraj\"", "10", ""}, {"null", "20", ""}}), fb::strona_zamowien({})},
         "[\"wczoraj\", null]"},
        {"błąd kafelka 1", {fb::blad("Zły token")}, std::nullopt},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        // Kafelek 1 z kolejki, pozostałe z obsługi: puste strony.
        serwer.dodaj(p.strony);
        dziennik.wyczysc();
        ASSERT_TRUE(cykl());
        std::vector<std::string> listy;
        for (const auto& linia : dziennik.linie()) {
            if (!linia.empty() && linia.front() == '[') {
                listy.push_back(linia);
            }
        }
        if (p.linia) {
            EXPECT_EQ(listy, std::vector<std::string>{*p.linia});
        } else {
            EXPECT_TRUE(listy.empty());
        }
    }
}

// Dłuższa liczba nie zmienia czcionek ani szerokości belek, ani rozmiaru okna.
TEST_F(Odswiezanie, DluzszaLiczbaNieZmieniaCzcionekISzerokosci) {
    {
        std::lock_guard<std::mutex> lock(blokada);
        odpowiedzi = wszystkie(ile(5), ile(5), ile(5), ile(5));
    }
    ASSERT_TRUE(cykl());
    const QSize okno = zelvano::okno_root->size();
    std::vector<QFont> czcionki;
    std::vector<int> szerokosci_belek;
    for (int n = 1; n <= 4; ++n) {
        czcionki.push_back(zelvano::status_label(n)->font());
        czcionki.push_back(zelvano::status_label_ilosc(n)->font());
        szerokosci_belek.push_back(zelvano::status_label(n)->width());
    }
    czcionki.push_back(zelvano::status_label_ilosc_5->font());
    const int szerokosc_5 = zelvano::status_label_ilosc(2)->width();
    przygotuj_strone(123456);
    {
        std::lock_guard<std::mutex> lock(blokada);
        odpowiedzi = wszystkie(ile(5), ile(123456), ile(5), ile(5));
    }
    ASSERT_TRUE(cykl());
    ASSERT_EQ(zelvano::status_label_ilosc_2->text(), "123456");
    // Etykieta liczby jest tak szeroka jak jej tekst.
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return zelvano::status_label_ilosc(2)->width() > szerokosc_5; }));
    QTest::qWait(50);
    std::vector<QFont> czcionki_po;
    std::vector<int> szerokosci_po;
    for (int n = 1; n <= 4; ++n) {
        czcionki_po.push_back(zelvano::status_label(n)->font());
        czcionki_po.push_back(zelvano::status_label_ilosc(n)->font());
        szerokosci_po.push_back(zelvano::status_label(n)->width());
    }
    czcionki_po.push_back(zelvano::status_label_ilosc_5->font());
    EXPECT_EQ(czcionki_po, czcionki);
    EXPECT_EQ(szerokosci_po, szerokosci_belek);
    EXPECT_EQ(zelvano::okno_root->size(), okno);
}

// Mrugnięcie wprost: cztery razy zielone i żółte po 0,2 s, koniec na żółtym.
TEST_F(Odswiezanie, MrugniecieBelki) {
    EXPECT_TRUE(pomoce::na_osobnym_watku([] { zelvano::mrugnanie_belka(zelvano::status_label_3); }));
    std::lock_guard<std::mutex> lock(blokada);
    ASSERT_EQ(uspienia.size(), 8u);
    for (std::size_t i = 0; i < uspienia.size(); ++i) {
        EXPECT_EQ(uspienia[i].czas, 200ms);
        EXPECT_EQ(uspienia[i].tla[2], i % 2 == 0 ? zielony : zolty) << i;
        EXPECT_EQ(uspienia[i].tla[0], zolty);
    }
    EXPECT_EQ(zmiany_tla[2], 8);
    EXPECT_EQ(motyw::tlo(zelvano::status_label_3), zolty);
}

// Belka zniszczona w trakcie mrugnięcia: wątek mrugnięcia kończy się cicho.
// Belka znika w pierwszej przerwie mrugnięcia: mrugnięcie kończy się od razu, bez dalszych przerw
// (pełne mrugnięcie to 8 przerw) i bez dotykania innych belek.
TEST_F(Odswiezanie, MrugniecieZnikajacejBelkiKonczySieCicho) {
    std::atomic<int> przerw{0};
    czekanie::ustaw_usypiacz([&przerw](std::chrono::milliseconds) {
        if (++przerw == 1) {
            watek_gui::wykonaj([] {
                delete zelvano::status_label_2;
                zelvano::status_label_2 = nullptr;
            });
        }
    });
    const QColor tlo_innej = zelvano::status_label_1->palette().color(zelvano::status_label_1->backgroundRole());
    QLabel* belka = zelvano::status_label_2;
    EXPECT_TRUE(pomoce::na_osobnym_watku([belka] { zelvano::mrugnanie_belka(belka); }));
    EXPECT_EQ(przerw.load(), 1) << "mrugnięcie trwało dalej po zniknięciu belki";
    EXPECT_EQ(zelvano::status_label_1->palette().color(zelvano::status_label_1->backgroundRole()), tlo_innej);
}


// Usługa mówi w odmowie, do kiedy blokuje token (czas polski): pasek stanu podaje tę chwilę jako godzinę
// następnej próby, w czasie lokalnym tej maszyny, a nie 60 s od odmowy.
TEST_F(Odswiezanie, PasekStanuPoOdmowiePodajeChwileUslugi) {
    const auto koniec = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now() + 150s);
    const std::string komunikat = fb::komunikat_blokady(koniec);
    serwer.dodaj(fb::odmowa_limitu(koniec));
    ASSERT_TRUE(cykl());
    const std::time_t t = std::chrono::system_clock::to_time_t(koniec);
    std::tm lokalny{};
    localtime_r(&t, &lokalny);
    char godzina[16];
    std::strftime(godzina, sizeof godzina, "%H:%M:%S", &lokalny);
    EXPECT_EQ(zelvano::status_label_ilosc_5->text().toStdString(), komunikat + " – ponowna próba o " + godzina);
    EXPECT_EQ(serwer.ile_zapytan(), 1u);
}

}  // namespace

namespace {

// Kafelki liczone z dziennika zdarzeń konta podróbki (prawdziwe HTTPS i limit), z zegarem przesuwanym
// o czas, po którym pętla pyta dziennik i przelicza.
class OdswiezanieDziennik : public Odswiezanie {
protected:
    void SetUp() override {
        Odswiezanie::SetUp();
        liczenie_dziennika::wyczysc();
        czekanie::ustaw_zegar([this] { return czekanie::Zegar::now() + przesuniecie.load(); });
        for (int n = 1; n <= 4; ++n) {
            konto.dodaj_istniejace(std::to_string(100 + n), 2 * n);
        }
        serwer.ustaw_obsluge([this](const fb::Zapytanie& z) {
            std::lock_guard<std::mutex> lock(blokada_metod);
            metody.push_back(z.metoda.value_or(""));
            return konto.obsluga()(z);
        });
    }
    void TearDown() override {
        czekanie::ustaw_zegar(nullptr);
        liczenie_dziennika::wyczysc();
        Odswiezanie::TearDown();
    }
    // Jeden cykl; oddaje metody jego zapytań.
    std::vector<std::string> cykl_metod(std::chrono::seconds po = 5s) {
        przesuniecie = przesuniecie.load() + po;
        {
            std::lock_guard<std::mutex> lock(blokada_metod);
            metody.clear();
        }
        EXPECT_TRUE(cykl());
        std::lock_guard<std::mutex> lock(blokada_metod);
        return metody;
    }
    std::array<QString, 4> liczby_konta() {
        std::array<QString, 4> l;
        for (int n = 1; n <= 4; ++n) {
            l[n - 1] = QString::number(konto.ile(std::to_string(100 + n)));
        }
        return l;
    }
    std::array<QString, 4> liczby_pulpitu() {
        const auto s = stan_pulpitu();
        return {s[0], s[1], s[2], s[3]};
    }

    fb::Konto_z_dziennikiem konto;
    std::atomic<std::chrono::nanoseconds> przesuniecie{std::chrono::nanoseconds(0)};
    std::mutex blokada_metod;
    std::vector<std::string> metody;
};

const std::vector<std::string> stronicowanie_czterech = {"getOrders", "getOrders", "getOrders", "getOrders",
                                                         "getOrders", "getOrders", "getOrders", "getOrders"};

// Zamówienie, które przychodzi, przechodzi między kafelkami, wychodzi do statusu spoza kafelków i zostaje
// usunięte: każde widać na kafelkach w następnym cyklu, a cicha minuta kosztuje jedno zapytanie na cykl.
TEST_F(OdswiezanieDziennik, ZmianyZDziennikaWNastepnymCyklu) {
    EXPECT_EQ(cykl_metod(), stronicowanie_czterech);
    konto.zdarzenie(3, 5000);  // płatność: dziennik działa
    std::vector<std::string> ozywienie = {"getJournalList", "getJournalList"};
    ozywienie.insert(ozywienie.end(), stronicowanie_czterech.begin(), stronicowanie_czterech.end());
    EXPECT_EQ(cykl_metod(liczenie_dziennika::pytanie_dziennika_co), ozywienie);
    EXPECT_EQ(liczby_pulpitu(), liczby_konta());
    EXPECT_EQ(liczenie_dziennika::tryb(), liczenie_dziennika::Tryb::dziennik);
    EXPECT_EQ(cykl_metod(), (std::vector<std::string>{"getJournalList"}));

    const long long nowe = konto.nowe("101");
    EXPECT_EQ(cykl_metod(), (std::vector<std::string>{"getJournalList", "getJournalList", "getOrders"}));
    EXPECT_EQ(liczby_pulpitu(), liczby_konta());
    EXPECT_EQ(stan_pulpitu()[0], "3");
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([this] { return mrugniecia().size() == 1; }));  // wzrost mruga jak dotąd

    konto.zmien_status(nowe, "102");
    EXPECT_EQ(cykl_metod(), (std::vector<std::string>{"getJournalList", "getJournalList"}));
    EXPECT_EQ(liczby_pulpitu(), (std::array<QString, 4>{"2", "5", "6", "8"}));

    konto.zmien_status(nowe, "999");
    cykl_metod();
    EXPECT_EQ(liczby_pulpitu(), (std::array<QString, 4>{"2", "4", "6", "8"}));
    konto.zmien_status(nowe, "103");
    cykl_metod();
    EXPECT_EQ(liczby_pulpitu(), (std::array<QString, 4>{"2", "4", "7", "8"}));
    konto.usun(nowe);
    cykl_metod();
    EXPECT_EQ(liczby_pulpitu(), liczby_konta());
    EXPECT_EQ(stan_pulpitu()[2], "6");
    EXPECT_EQ(stan_pulpitu()[4], "OK");
}

// Zdarzenie, którego dziennik nie podał, poprawia najbliższe przeliczenie (z linią obu liczb); status na
// dwóch kafelkach liczy się raz.
TEST_F(OdswiezanieDziennik, PominieteZdarzeniePoprawiaPrzeliczenie) {
    config::dodanie_pozycji(config::klucz_status_id(4), "101");
    cykl_metod();
    konto.zdarzenie(3, 5000);
    cykl_metod(liczenie_dziennika::pytanie_dziennika_co);
    konto.pomin_nastepne();
    konto.zmien_status(5000, "102");
    cykl_metod();
    EXPECT_EQ(liczby_pulpitu(), (std::array<QString, 4>{"2", "4", "6", "2"}));
    dziennik.wyczysc();
    const auto przeliczenie = cykl_metod(liczenie_dziennika::przeliczenie_co);
    EXPECT_EQ(std::count(przeliczenie.begin(), przeliczenie.end(), "getOrders"), 6);  // 101, 102, 103 po dwie strony
    EXPECT_EQ(liczby_pulpitu(), (std::array<QString, 4>{"1", "5", "6", "1"}));
    EXPECT_THAT(dziennik.linie(), ::testing::Contains(liczenie_dziennika::linia_niezgodnosci("101", 2, 1)));
}

// Konto bez włączonego dziennika: każdy cykl stronicuje jak dotąd, a dziennik pyta raz na kilka minut.
TEST_F(OdswiezanieDziennik, WylaczonyDziennikToStronicowanieJakDotad) {
    konto.wlacz_dziennik(false);
    konto.zdarzenie(3, 5000);
    EXPECT_EQ(cykl_metod(), stronicowanie_czterech);
    std::vector<std::string> z_pytaniem = {"getJournalList"};
    z_pytaniem.insert(z_pytaniem.end(), stronicowanie_czterech.begin(), stronicowanie_czterech.end());
    EXPECT_EQ(cykl_metod(liczenie_dziennika::pytanie_dziennika_co), z_pytaniem);
    const long long nowe = konto.nowe("104");
    EXPECT_EQ(cykl_metod(), stronicowanie_czterech);
    EXPECT_EQ(liczby_pulpitu(), liczby_konta());
    konto.zmien_status(nowe, "101");
    EXPECT_EQ(cykl_metod(), stronicowanie_czterech);
    EXPECT_EQ(liczby_pulpitu(), liczby_konta());
    EXPECT_EQ(liczenie_dziennika::tryb(), liczenie_dziennika::Tryb::bez_dziennika);
}

}  // namespace
