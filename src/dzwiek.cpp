#include "dzwiek.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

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

    // Efekt i pętla należą do tego wątku: sygnały efektu obsługuje pętla poniżej.
    QEventLoop petla;
    QSoundEffect efekt;
    QTimer straznik;
    straznik.setSingleShot(true);
    bool gral = false;
    bool do_konca = false;

    QObject::connect(&straznik, &QTimer::timeout, &petla, [&petla] { petla.quit(); });
    QObject::connect(&efekt, &QSoundEffect::statusChanged, &petla, [&] {
        if (efekt.status() == QSoundEffect::Ready && !gral && !efekt.isPlaying()) {
            efekt.play();
        } else if (efekt.status() == QSoundEffect::Error) {
            petla.quit();
        }
    });
    QObject::connect(&efekt, &QSoundEffect::playingChanged, &petla, [&] {
        if (efekt.isPlaying()) {
            gral = true;
            straznik.start(dlugosc + zapas_odtwarzania);
        } else if (gral) {
            do_konca = efekt.status() != QSoundEffect::Error;
            petla.quit();
        }
    });

    straznik.start(limit_wczytania);
    efekt.setAudioDevice(wyjscie);
    efekt.setSource(QUrl::fromLocalFile(informacja.absoluteFilePath()));
    // Plik mógł się wczytać od razu, zanim pętla ruszyła.
    if (efekt.status() == QSoundEffect::Ready && !efekt.isPlaying()) {
        efekt.play();
    }
    if (efekt.status() != QSoundEffect::Error) {
        petla.exec();
    }
    efekt.stop();
    return do_konca;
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
