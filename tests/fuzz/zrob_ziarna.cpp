// Ziarna korpusu programów fuzzingu ze stron podróbki usługi (te same strony, które dostają testy).
// Użycie: zrob_ziarna KATALOG_ZIAREN  (zapisuje KATALOG/odczyt_ilosci_fuzz/* i KATALOG/odczyt_statusow_fuzz/*)
//
// Układ wejścia: części rozdzielone bajtem 0x1e; pierwsza zaczyna się bajtem flag (wspolne_fuzz.h).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "falszywy_baselinker.h"

namespace {

namespace fb = falszywy_baselinker;

// The same separator byte the stubs split on (zastepstwa::rozdzielacz), so no part may contain it,
// or it would be split into more parts.
constexpr char rozdzielacz = '\x1e';
// A page part that starts with this byte is treated by the stubs as broken: half its content is
// delivered and then the transfer fails. The byte itself is not part of the content.
constexpr char zerwanie = '\x15';
constexpr char flagi_zwykle = 0;
constexpr char flagi_dlugosc_kawalki_1 = 4 | (1 << 3);  // długość znana, kawałki po 1 bajcie
constexpr char flagi_kawalki_64 = 7 << 3;

// Puts the separator only between parts, so {"a","b"} becomes a, 0x1e, b with no trailing byte,
// and an empty list writes an empty file. The directory chain is created first, which does nothing
// if it already exists.
void zapisz(const std::filesystem::path& katalog, const std::string& nazwa, const std::vector<std::string>& czesci) {
    std::filesystem::create_directories(katalog);
    std::string dane;
    for (std::size_t i = 0; i < czesci.size(); ++i) {
        if (i > 0) {
            dane.push_back(rozdzielacz);
        }
        dane += czesci[i];
    }
    // Binary mode keeps the bytes exactly as built. The temporary stream is flushed and closed at
    // the end of the statement, and a failure to open it is not reported.
    std::ofstream(katalog / nazwa, std::ios::binary) << dane;
}

// Zamówienia o date_confirmed od..do, jak w testach licznika.
std::string strona(int od, int do_, bool napisy = false) {
    std::vector<fb::Zamowienie> z;
    for (int i = od; i <= do_; ++i) {
        // strona(1, 3) gives three orders with order_id 5001..5003 and the other two values i and
        // 1700000000+i. With napisy those two become JSON strings, for example "1700000001" and
        // "1".
        const std::string data = fb::liczba(1700000000 + i);
        z.push_back({napisy ? "\"" + data + "\"" : data, napisy ? "\"" + std::to_string(i) + "\"" : fb::liczba(i),
                     "\"order_id\":" + fb::liczba(5000 + i)});
    }
    return fb::tresc_strony_zamowien(z);
}

// Zamówienia z podanymi (order_id, date_confirmed), np. kilka w jednej sekundzie.
std::string strona_sekund(const std::vector<std::pair<int, int>>& zamowienia) {
    std::vector<fb::Zamowienie> z;
    for (const auto& [numer, sekunda] : zamowienia) {
        // Here the first value is 1700000000+numer and the second is the given second, so several
        // orders can share one second while order_id stays distinct.
        z.push_back({fb::liczba(1700000000 + numer), fb::liczba(sekunda), "\"order_id\":" + fb::liczba(numer)});
    }
    return fb::tresc_strony_zamowien(z);
}

// Puts the flags byte in front of the rest of the first part, so flagi(0, "17") gives a zero byte
// followed by 17.
std::string flagi(char f, const std::string& reszta) {
    return std::string(1, f) + reszta;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the target directory, is required; otherwise the program exits with 2
    // without writing anything.
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path ilosci = std::filesystem::path(argv[1]) / "odczyt_ilosci_fuzz";
    const std::filesystem::path statusy = std::filesystem::path(argv[1]) / "odczyt_statusow_fuzz";
    // An order page with no orders, appended last to most count seeds as the closing page.
    const std::string pusta = fb::tresc_strony_zamowien({});

    zapisz(ilosci, "trzy_zamowienia", {flagi(flagi_zwykle, "17"), "tajny", strona(1, 3), pusta});
    zapisz(ilosci, "trzy_strony", {flagi(flagi_kawalki_64, "17"), "tajny", strona(1, 100), strona(101, 200),
                                   strona(201, 250), pusta});
    zapisz(ilosci, "daty_napisami", {flagi(flagi_dlugosc_kawalki_1, "8"), "t", strona(1, 4, true), pusta});
    zapisz(ilosci, "pusta_od_razu", {flagi(flagi_zwykle, "3"), "", pusta});
    zapisz(ilosci, "blad_uslugi", {flagi(flagi_zwykle, "17"), "zly", fb::blad("Nieprawidłowy token API").tresc});
    // Komunikat usługi z nową linią: dziennik pokazuje ją jako \n.
    zapisz(ilosci, "blad_z_nowa_linia",
           {flagi(flagi_zwykle, "17"), "zly", fb::blad("Nieprawidłowy token API\nSprawdź token\r").tresc});
    zapisz(ilosci, "blad_na_drugiej", {flagi(flagi_zwykle, "17"), "tajny", strona(1, 2), fb::blad("Limit").tresc});
    // No empty page follows, so if a third page is requested, the empty queue makes that transfer
    // fail with a connection error.
    zapisz(ilosci, "bez_zamykajacej", {flagi(flagi_zwykle, "17"), "tajny", strona(1, 2)});
    zapisz(ilosci, "zerwana", {flagi(flagi_zwykle, "17"), "tajny", zerwanie + strona(1, 5), pusta});
    // The second page repeats only order 3 from the first page.
    zapisz(ilosci, "pozycja_stoi", {flagi(flagi_zwykle, "17"), "tajny", strona(1, 3), strona(3, 3), pusta});
    // The value in the first part holds a quote, a backslash and non-printable bytes, all of which
    // need escaping.
    zapisz(ilosci, "id_z_ucieczkami", {flagi(flagi_zwykle, "a\"b\\c\x01\xc5\x82"), "tajny", strona(1, 1), pusta});
    zapisz(ilosci, "brak_id_i_tokenu", {flagi(3, "17"), "tajny", strona(1, 1), pusta});
    // The token contains CR LF followed by text shaped like a header line.
    zapisz(ilosci, "token_z_cr", {flagi(flagi_zwykle, "17"), "taj\r\nX: 1", strona(1, 1), pusta});
    // Sześć zamówień w sekundzie 500 na granicy pełnej strony: trzy na pierwszej, wszystkie sześć na drugiej.
    std::vector<std::pair<int, int>> pierwsza;
    for (int i = 1; i <= 97; ++i) {
        pierwsza.emplace_back(i, i);
    }
    std::vector<std::pair<int, int>> druga;
    // Trace: pierwsza gets orders 1..97 in seconds 1..97, then 98..100 in second 500, making 100
    // entries; orders 101..103 go to druga.
    for (int i = 98; i <= 103; ++i) {
        (i <= 100 ? pierwsza : druga).emplace_back(i, 500);
    }
    // Repeating 98..100 at the front gives druga six orders in second 500, followed by 104..153 in
    // seconds 604..653, making 56 entries.
    druga.insert(druga.begin(), {{98, 500}, {99, 500}, {100, 500}});
    for (int i = 104; i <= 153; ++i) {
        druga.emplace_back(i, 500 + i);
    }
    zapisz(ilosci, "remis_na_granicy", {flagi(flagi_zwykle, "17"), "tajny", strona_sekund(pierwsza), strona_sekund(druga), pusta});
    std::vector<std::pair<int, int>> jedna;
    // 100 orders, all in second 700, followed by a page that starts at 701.
    for (int i = 1; i <= 100; ++i) {
        jedna.emplace_back(i, 700);
    }
    zapisz(ilosci, "pelna_jedna_sekunda", {flagi(flagi_zwykle, "17"), "tajny", strona_sekund(jedna), strona(701, 702), pusta});
    zapisz(ilosci, "odmowa_limitu", {flagi(flagi_zwykle, "17"), "tajny", strona(1, 2), fb::odmowa_limitu().tresc});
    zapisz(ilosci, "nie_json", {flagi(flagi_zwykle, "17"), "tajny", "<html>502 Bad Gateway</html>"});

    // The third status has its id as a JSON string and a name with escaped quotes.
    const std::string trzy = fb::lista_statusow({{fb::liczba(101), fb::napis("Nowe")},
                                                 {fb::liczba(102), fb::napis("Do wysłania")},
                                                 {fb::napis("103"), fb::napis("Wysłane \"ekspres\"")}})
                                 .tresc;
    zapisz(statusy, "trzy_statusy", {flagi(flagi_zwykle, "tajny"), trzy});
    zapisz(statusy, "trzy_statusy_kawalki", {flagi(flagi_dlugosc_kawalki_1, "tajny"), trzy});
    zapisz(statusy, "pusta_lista", {flagi(flagi_zwykle, "tajny"), fb::lista_statusow({}).tresc});
    // The ids are fractional, negative and the largest 64-bit unsigned value; the names are null,
    // an object and a boolean instead of strings.
    zapisz(statusy, "dziwne_wartosci",
           {flagi(flagi_zwykle, "tajny"),
            fb::lista_statusow({{"1.5", "null"}, {"-7", "{\"a\":[1]}"}, {"18446744073709551615", "true"}}).tresc});
    // The middle status has no name field.
    zapisz(statusy, "bez_nazwy", {flagi(flagi_zwykle, "tajny"),
                                  R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},{"id":2},{"id":3,"name":"C"}]})"});
    zapisz(statusy, "blad_uslugi", {flagi(flagi_zwykle, "zly"), fb::blad("Nieprawidłowy token API").tresc});
    // Only the flags-and-token part is written, so no page is queued and the first transfer fails
    // with a connection error.
    zapisz(statusy, "bez_odpowiedzi", {flagi(flagi_zwykle, "tajny")});
    zapisz(statusy, "zerwana", {flagi(flagi_zwykle, "tajny"), zerwanie + trzy});
    zapisz(statusy, "odmowa_limitu", {flagi(flagi_zwykle, "tajny"), fb::odmowa_limitu().tresc});
    zapisz(statusy, "nie_json", {flagi(flagi_zwykle, "tajny"), "<html>502 Bad Gateway</html>"});
    zapisz(statusy, "brak_tokenu", {flagi(2, ""), trzy});
    return 0;
}
