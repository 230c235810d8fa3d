#include "dzwiek.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "zastepstwo.h"

namespace dzwiek {
namespace {

// Tyle może trwać wczytanie pliku i przygotowanie wyjścia, zanim zacznie grać.
constexpr std::chrono::milliseconds limit_wczytania{10000};
// Zapas ponad długość nagrania, zanim odtwarzanie uzna się za zawieszone.
constexpr std::chrono::milliseconds zapas_odtwarzania{5000};
// Długość, gdy z nagłówka pliku nie da się jej odczytać.
constexpr std::chrono::milliseconds dlugosc_nieznana{10000};

zastepstwo::Miejsce<Odtwarzacz> odtwarzacz_testow;

std::uint32_t liczba_le(const QByteArray& bajty, qsizetype od, int ile) {
    std::uint32_t wynik = 0;
    for (int i = ile - 1; i >= 0; --i) {
        wynik = (wynik << 8) | static_cast<unsigned char>(bajty[od + i]);
    }
    return wynik;
}

// Długość nagrania z nagłówka RIFF/WAVE: rozmiar bloku "data" przez liczbę bajtów na sekundę z bloku "fmt ".
std::optional<std::chrono::milliseconds> dlugosc_wav(const QString& sciezka) {
    QFile plik(sciezka);
    if (!plik.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray naglowek = plik.read(64 * 1024);
    if (naglowek.size() < 12 || !naglowek.startsWith("RIFF") || naglowek.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    std::uint32_t bajty_na_sekunde = 0;
    qsizetype pozycja = 12;
    while (pozycja + 8 <= naglowek.size()) {
        const QByteArray nazwa = naglowek.mid(pozycja, 4);
        const std::uint32_t rozmiar = liczba_le(naglowek, pozycja + 4, 4);
        if (nazwa == "fmt " && pozycja + 8 + 12 <= naglowek.size()) {
            bajty_na_sekunde = liczba_le(naglowek, pozycja + 8 + 8, 4);
        } else if (nazwa == "data") {
            if (bajty_na_sekunde == 0) {
                return std::nullopt;
            }
            return std::chrono::milliseconds(static_cast<long long>(rozmiar) * 1000 / bajty_na_sekunde + 1);
        }
        pozycja += 8 + static_cast<qsizetype>(rozmiar) + (rozmiar % 2);
    }
    return std::nullopt;
}

// Efekty dźwięku żyją do końca procesu na jednym wątku efektów i są używane ponownie, nigdy niszczone.
// Wyjście PulseAudio w Qt 6.4 potrafi wywołać obsługę zmiany stanu już zniszczonego wyjścia efektu
// z wątku PulseAudio: efekt tworzony i niszczony przy każdym dźwięku kończył po kilkuset dźwiękach
// cały proces naruszeniem ochrony pamięci.
struct Efekt {
    QSoundEffect* efekt = nullptr;
    bool zajety = false;
};

// Wątek efektów z pętlą zdarzeń; nie jest zatrzymywany, kończy się z procesem.
QObject* kontekst_efektow() {
    static QObject* kontekst = [] {
        auto* watek = new QThread;
        watek->setObjectName(QStringLiteral("dzwiek"));
        watek->start();
        auto* obiekt = new QObject;
        obiekt->moveToThread(watek);
        return obiekt;
    }();
    return kontekst;
}

// Tylko na wątku efektów. Wolny efekt z tym plikiem albo nowy; efektowi nie zmienia się już pliku
// (zmiana pliku niszczy jego wyjście).
Efekt& wolny_efekt(const QUrl& zrodlo, const QAudioDevice& wyjscie) {
    static std::vector<std::unique_ptr<Efekt>> efekty;
    for (const auto& e : efekty) {
        if (!e->zajety && e->efekt->source() == zrodlo) {
            return *e;
        }
    }
    auto nowy = std::make_unique<Efekt>();
    nowy->efekt = new QSoundEffect(wyjscie, kontekst_efektow());
    nowy->efekt->setSource(zrodlo);
    efekty.push_back(std::move(nowy));
    return *efekty.back();
}

// Tylko na wątku efektów: jedno odtworzenie do końca; wynik trafia do obietnicy, gdy efekt przestał grać,
// nie dał się wczytać albo minął limit.
void zagraj(const QUrl& zrodlo, const QAudioDevice& wyjscie, std::chrono::milliseconds dlugosc,
            const std::shared_ptr<std::promise<bool>>& wynik) {
    Efekt& e = wolny_efekt(zrodlo, wyjscie);
    e.zajety = true;
    QSoundEffect* efekt = e.efekt;
    if (efekt->audioDevice() != wyjscie) {
        efekt->setAudioDevice(wyjscie);
    }
    // Połączenia tego odtworzenia znikają razem z obiektem gra.
    auto* gra = new QObject(kontekst_efektow());
    auto* straznik = new QTimer(gra);
    straznik->setSingleShot(true);
    auto gral = std::make_shared<bool>(false);
    auto skonczone = std::make_shared<bool>(false);
    const auto skoncz = [&e, efekt, gra, wynik, skonczone](bool do_konca) {
        if (*skonczone) {
            return;
        }
        *skonczone = true;
        efekt->stop();
        e.zajety = false;
        gra->deleteLater();
        wynik->set_value(do_konca);
    };
    QObject::connect(straznik, &QTimer::timeout, gra, [skoncz] { skoncz(false); });
    QObject::connect(efekt, &QSoundEffect::statusChanged, gra, [efekt, gral, skoncz] {
        if (efekt->status() == QSoundEffect::Ready && !*gral && !efekt->isPlaying()) {
            efekt->play();
        } else if (efekt->status() == QSoundEffect::Error) {
            skoncz(false);
        }
    });
    QObject::connect(efekt, &QSoundEffect::playingChanged, gra, [efekt, gral, straznik, dlugosc, skoncz] {
        if (efekt->isPlaying()) {
            *gral = true;
            straznik->start(dlugosc + zapas_odtwarzania);
        } else if (*gral) {
            skoncz(efekt->status() != QSoundEffect::Error);
        }
    });
    straznik->start(limit_wczytania);
    // Plik bywa już wczytany (efekt użyty ponownie) albo już wiadomo, że się nie wczyta.
    if (efekt->status() == QSoundEffect::Ready && !efekt->isPlaying()) {
        efekt->play();
    } else if (efekt->status() == QSoundEffect::Error) {
        skoncz(false);
    }
}

}  // namespace

bool odtworz(const std::string& sciezka) {
    if (!QCoreApplication::instance()) {
        return false;
    }
    const QString plik = QString::fromStdString(sciezka);
    const QFileInfo informacja(plik);
    if (!informacja.isFile() || !informacja.isReadable()) {
        return false;
    }
    // Bez wyjścia audio efekt "gra" od razu do końca, nie wydając dźwięku.
    const QAudioDevice wyjscie = QMediaDevices::defaultAudioOutput();
    if (wyjscie.isNull()) {
        return false;
    }
    const std::chrono::milliseconds dlugosc = dlugosc_wav(plik).value_or(dlugosc_nieznana);
    const QUrl zrodlo = QUrl::fromLocalFile(informacja.absoluteFilePath());

    auto wynik = std::make_shared<std::promise<bool>>();
    std::future<bool> koniec = wynik->get_future();
    QMetaObject::invokeMethod(
        kontekst_efektow(), [zrodlo, wyjscie, dlugosc, wynik] { zagraj(zrodlo, wyjscie, dlugosc, wynik); },
        Qt::QueuedConnection);
    // Strażnik na wątku efektów kończy każde odtworzenie; ten limit chroni tylko przed wątkiem efektów,
    // który w ogóle nie odpowiada.
    if (koniec.wait_for(limit_wczytania + dlugosc + zapas_odtwarzania + std::chrono::seconds(1)) !=
        std::future_status::ready) {
        return false;
    }
    return koniec.get();
}

void odtworz_w_tle(const std::string& sciezka) {
    const auto odtwarzacz = zastepstwo::obecny(odtwarzacz_testow);
    try {
        std::thread([odtwarzacz, sciezka] {
            if (odtwarzacz) {
                (*odtwarzacz)(sciezka);
            } else {
                odtworz(sciezka);
            }
        }).detach();
    } catch (const std::system_error&) {
        // Bez nowego wątku nie ma dźwięku; reszta odświeżania idzie dalej.
    }
}

void ustaw_odtwarzacz(Odtwarzacz odtwarzacz) {
    zastepstwo::ustaw_funkcje(odtwarzacz_testow, std::move(odtwarzacz));
}

}  // namespace dzwiek
