#!/usr/bin/env python3
"""Tworzy data/noty.wav (krótki dźwięk powiadomienia), data/ikona.ico (ikona okna) i ikony PNG menu
pulpitu w układzie motywu hicolor (pakiet/ikony/NxN/apps/zelvano.png).

Wszystkie pliki są w repozytorium; skrypt zostaje, żeby można je było odtworzyć albo zmienić.
Bez argumentu pisze do repozytorium; z argumentem do data/ i pakiet/ikony/ pod podanym katalogiem.
Tylko biblioteka standardowa Pythona.
"""
import math
import os
import struct
import sys
import wave
import zlib

REPOZYTORIUM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ROZMIARY = [16, 24, 32, 48, 64, 128, 256]


def zrob_dzwiek(sciezka):
    """Dwutonowy dzwonek (E6, potem H6) z miękkim wygaszaniem, 0,6 s, 44,1 kHz, 16 bit, mono."""
    probki_na_s = 44100
    dlugosc = 0.6
    tony = [(1318.51, 0.0, 0.55), (1975.53, 0.12, 0.45)]  # częstotliwość, początek (s), głośność
    ramki = bytearray()
    n = int(probki_na_s * dlugosc)
    for i in range(n):
        t = i / probki_na_s
        wartosc = 0.0
        for czestotliwosc, poczatek, glosnosc in tony:
            if t < poczatek:
                continue
            u = t - poczatek
            narastanie = min(1.0, u / 0.005)
            obwiednia = narastanie * math.exp(-u * 7.0)
            wartosc += glosnosc * obwiednia * (math.sin(2 * math.pi * czestotliwosc * u)
                                               + 0.25 * math.sin(2 * math.pi * 2 * czestotliwosc * u))
        koniec = min(1.0, (dlugosc - t) / 0.03)  # bez trzasku na końcu
        wartosc *= koniec * 0.6
        ramki += struct.pack("<h", int(max(-1.0, min(1.0, wartosc)) * 32767))
    with wave.open(sciezka, "wb") as plik:
        plik.setnchannels(1)
        plik.setsampwidth(2)
        plik.setframerate(probki_na_s)
        plik.writeframes(bytes(ramki))


def piksel_ikony(x, y, r):
    """Kolor RGBA punktu (x, y) w [0,1)^2: ciemny kwadrat z czterema kafelkami z żółtymi belkami."""
    ciemny = (0x2D, 0x2D, 0x2D, 255)
    # zaokrąglone rogi tła
    promien = 0.16
    cx = min(max(x, promien), 1 - promien)
    cy = min(max(y, promien), 1 - promien)
    if (x - cx) ** 2 + (y - cy) ** 2 > promien ** 2:
        return (0, 0, 0, 0)
    margines, przerwa = 0.1, 0.08
    bok = (1 - 2 * margines - przerwa) / 2
    for kx in range(2):
        for ky in range(2):
            x0 = margines + kx * (bok + przerwa)
            y0 = margines + ky * (bok + przerwa)
            if x0 <= x < x0 + bok and y0 <= y < y0 + bok:
                if y < y0 + bok * 0.28:
                    zielony = kx == 1 and ky == 0  # jeden kafelek "mruga"
                    return (0x00, 0xD1, 0x0A, 255) if zielony else (0xFF, 0xDB, 0x4F, 255)
                # słupek liczby na kafelku
                wysokosc = [0.5, 0.8, 0.35, 0.65][kx + 2 * ky]
                sx0 = x0 + bok * 0.2
                if sx0 <= x < sx0 + bok * 0.22 and y0 + bok * (1 - 0.62 * wysokosc) - 0.02 <= y < y0 + bok * 0.9:
                    return (0xE4, 0x45, 0x2F, 255)
                return (0, 0, 0, 255)
    return ciemny


def obraz(rozmiar):
    """Wiersze pikseli RGBA od góry, z wygładzaniem 4x4."""
    wiersze = []
    for py in range(rozmiar):
        wiersz = bytearray()
        for px in range(rozmiar):
            suma = [0, 0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = piksel_ikony((px + (sx + 0.5) / 4) / rozmiar, (py + (sy + 0.5) / 4) / rozmiar, rozmiar)
                    suma[0] += r * a
                    suma[1] += g * a
                    suma[2] += b * a
                    suma[3] += a
            alfa = suma[3] / 16
            if alfa > 0:
                wiersz += bytes([int(suma[0] / suma[3]), int(suma[1] / suma[3]), int(suma[2] / suma[3]), int(alfa)])
            else:
                wiersz += bytes(4)
        wiersze.append(bytes(wiersz))
    return wiersze


def wpis_bmp(rozmiar, rgba):
    """Wpis ikony .ico: BMP 32-bitowy, wiersze BGRA od dołu."""
    wiersze = []
    for wiersz in reversed(rgba):
        bgra = bytearray(wiersz)
        bgra[0::4], bgra[2::4] = wiersz[2::4], wiersz[0::4]
        wiersze.append(bytes(bgra))
    naglowek = struct.pack("<IiiHHIIiiII", 40, rozmiar, rozmiar * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    maska_wiersz = ((rozmiar + 31) // 32) * 4
    maska = bytes(maska_wiersz * rozmiar)  # przezroczystość niesie kanał alfa
    return naglowek + b"".join(wiersze) + maska


def zrob_ikone(sciezka, obrazy):
    wpisy = [wpis_bmp(r, obrazy[r]) for r in ROZMIARY]
    wynik = bytearray(struct.pack("<HHH", 0, 1, len(ROZMIARY)))
    przesuniecie = 6 + 16 * len(ROZMIARY)
    for r, dane in zip(ROZMIARY, wpisy):
        wynik += struct.pack("<BBBBHHII", r % 256, r % 256, 0, 0, 1, 32, len(dane), przesuniecie)
        przesuniecie += len(dane)
    for dane in wpisy:
        wynik += dane
    with open(sciezka, "wb") as plik:
        plik.write(wynik)


def zrob_png(sciezka, rozmiar, rgba):
    """PNG RGBA 8 bitów na kanał, bez filtrów wierszy, bez dodatkowych bloków (ten sam plik za każdym razem)."""
    def blok(typ, dane):
        return struct.pack(">I", len(dane)) + typ + dane + struct.pack(">I", zlib.crc32(typ + dane) & 0xFFFFFFFF)

    surowe = b"".join(b"\x00" + wiersz for wiersz in rgba)
    wynik = (b"\x89PNG\r\n\x1a\n" + blok(b"IHDR", struct.pack(">IIBBBBB", rozmiar, rozmiar, 8, 6, 0, 0, 0))
             + blok(b"IDAT", zlib.compress(surowe, 9)) + blok(b"IEND", b""))
    with open(sciezka, "wb") as plik:
        plik.write(wynik)


if __name__ == "__main__":
    korzen = sys.argv[1] if len(sys.argv) > 1 else REPOZYTORIUM
    dane = os.path.join(korzen, "data")
    os.makedirs(dane, exist_ok=True)
    zrob_dzwiek(os.path.join(dane, "noty.wav"))
    obrazy = {r: obraz(r) for r in ROZMIARY}
    zrob_ikone(os.path.join(dane, "ikona.ico"), obrazy)
    for r in ROZMIARY:
        katalog_ikony = os.path.join(korzen, "pakiet", "ikony", f"{r}x{r}", "apps")
        os.makedirs(katalog_ikony, exist_ok=True)
        zrob_png(os.path.join(katalog_ikony, "zelvano.png"), r, obrazy[r])
