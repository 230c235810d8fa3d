#!/usr/bin/env python3
"""Testy instalacji dla Windows (pakiet/windows), jeden przypadek na wywołanie:

  rozlozenie  cmake --install kładzie dokładnie pliki instalacji, nic więcej; oba programy mają manifest
              (Windows 10 i 11, DPI każdego monitora, UTF-8) i wydawcę z konfiguracji we właściwościach pliku
  importy     każda biblioteka, której .exe albo .dll instalacji potrzebuje, jest w instalacji albo w systemie
              Windows, a każda biblioteka instalacji jest komuś potrzebna
  zip         zip ma w folderze Zelvano\\ te same pliki, bajt w bajt, co cmake --install --strip, i CZYTAJ.txt
  wine        instalator w cichym trybie w świeżym prefiksie Wine: pliki, skrót w menu Start, wpis
              "Aplikacje i funkcje" tylko w HKCU; odmowa przy działającym programie bez zmiany plików;
              aktualizacja starszej wersji; deinstalacja bez folderu użytkownika i cudzego skrótu Autostartu

Kod wyjścia 0: przeszedł; 77: pominięty (linia "pominięty: ..."); inaczej nie przeszedł.
"""
import argparse
import getpass
import xml.etree.ElementTree as ET
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

POMINIETY = 77

# Rozłożenie instalacji (ścieżki względem folderu programu); zelvano.exe to uruchamiacz.
ROZLOZENIE = [
    "zelvano-pulpit.exe",
    "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
    "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "libssp-0.dll", "zlib1.dll",
    "qt.conf", "qtbase_pl.qm",
    "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll", "imageformats/qico.dll",
    "data/noty.wav", "data/ikona.ico",
]
DEINSTALATOR = "odinstaluj.exe"
KLUCZ_DEINSTALACJI = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvano"

# Biblioteki systemu Windows 10 x64 (system32), z których korzystają program i Qt; zestawy API
# (api-ms-win-*, ext-ms-win-*) rozwiązuje sam system.
SYSTEMOWE = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d3d9.dll",
    "d3d11.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "iphlpapi.dll",
    "kernel32.dll", "mpr.dll", "msvcrt.dll", "netapi32.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "secur32.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "wtsapi32.dll", "ws2_32.dll",
}


class Niepowodzenie(Exception):
    pass


def sprawdz(warunek, opis):
    if not warunek:
        raise Niepowodzenie(opis)


def pominiety(powod):
    print(f"pominięty: {powod}")
    sys.exit(POMINIETY)


def oczekiwane(argumenty):
    pliki = list(ROZLOZENIE)
    if argumenty.program_menu == "zelvano.exe":
        pliki.append("zelvano.exe")
    return sorted(pliki)


def pliki_w(katalog):
    katalog = Path(katalog)
    return sorted(p.relative_to(katalog).as_posix() for p in katalog.rglob("*") if p.is_file())


def porownaj_liste(jest, ma_byc, gdzie):
    nadmiarowe = sorted(set(jest) - set(ma_byc))
    brakujace = sorted(set(ma_byc) - set(jest))
    sprawdz(not nadmiarowe and not brakujace,
            f"{gdzie}: nadmiarowe {nadmiarowe or '-'}, brakujące {brakujace or '-'}")


def porownaj_tresc(katalog, wzor, gdzie):
    """Pliki katalogu i wzoru: te same ścieżki i ta sama treść."""
    porownaj_liste(pliki_w(katalog), pliki_w(wzor), gdzie)
    rozne = [p for p in pliki_w(wzor) if (Path(katalog) / p).read_bytes() != (Path(wzor) / p).read_bytes()]
    sprawdz(not rozne, f"{gdzie}: inna treść niż w {wzor}: {rozne}")


def zainstaluj(argumenty, prefiks, *opcje):
    # Ten sam czas w nagłówkach PE po strip co przy budowaniu instalatora.
    env = dict(os.environ, SOURCE_DATE_EPOCH=argumenty.czas_zrodel)
    wynik = subprocess.run([argumenty.cmake, "--install", argumenty.budowanie, "--prefix", str(prefiks), *opcje],
                           capture_output=True, text=True, env=env)
    sprawdz(wynik.returncode == 0, f"cmake --install: {wynik.stderr}")


def importy(argumenty, plik):
    wynik = subprocess.run([argumenty.objdump, "-p", str(plik)], capture_output=True, text=True)
    sprawdz(wynik.returncode == 0, f"objdump -p {plik}: {wynik.stderr}")
    return [m.group(1) for m in re.finditer(r"^\s*DLL Name: (\S+)$", wynik.stdout, re.M)]


def sprawdz_importy(argumenty, katalog):
    """Każdy import każdego .exe i .dll w katalogu: biblioteka obok programu albo systemowa; każda biblioteka
    obok programu potrzebna programowi albo wtyczce (domknięcie importów). Wtyczki Qt ładuje z podkatalogów,
    ich importy rozwiązuje folder programu."""
    katalog = Path(katalog)
    obok = {p.name.lower(): p for p in katalog.iterdir() if p.suffix.lower() == ".dll"}
    binaria = [p for p in katalog.rglob("*") if p.suffix.lower() in (".exe", ".dll")]
    braki = []
    potrzebne = {}
    for plik in binaria:
        lista = importy(argumenty, plik)
        sprawdz(any(n.lower() == "kernel32.dll" for n in lista), f"{plik}: brak tablicy importów w objdump -p")
        potrzebne[plik] = [n.lower() for n in lista]
        for nazwa in lista:
            n = nazwa.lower()
            if n not in obok and n not in SYSTEMOWE and not n.startswith(("api-ms-win-", "ext-ms-win-")):
                braki.append(f"{plik.relative_to(katalog)} -> {nazwa}")
    sprawdz(not braki, f"importy bez biblioteki w instalacji ani w systemie: {braki}")
    # Od programów i wtyczek (to, co ładuje Windows albo Qt) po bibliotekach obok.
    do_odwiedzenia = [p for p in binaria if p.suffix.lower() == ".exe" or p.parent != katalog]
    odwiedzone = set()
    while do_odwiedzenia:
        plik = do_odwiedzenia.pop()
        for n in potrzebne[plik]:
            if n in obok and n not in odwiedzone:
                odwiedzone.add(n)
                do_odwiedzenia.append(obok[n])
    zbedne = sorted(set(obok) - odwiedzone)
    sprawdz(not zbedne, f"biblioteki, których nic nie importuje: {zbedne}")


def manifest(plik):
    """Manifest zaszyty w zasobach programu (XML w UTF-8 w sekcji .rsrc); None, gdy go nie ma."""
    dane = Path(plik).read_bytes()
    poczatek = dane.find(b"<?xml")
    koniec = dane.find(b"</assembly>", poczatek)
    if poczatek < 0 or koniec < 0:
        return None
    return ET.fromstring(dane[poczatek:koniec + len(b"</assembly>")].decode("utf-8"))


def sprawdz_manifest(plik):
    korzen = manifest(plik)
    sprawdz(korzen is not None, f"{plik.name}: brak manifestu w zasobach")
    asm1, asm3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    zgodnosc = "{urn:schemas-microsoft-com:compatibility.v1}"
    systemy = [e.get("Id") for e in korzen.iter(zgodnosc + "supportedOS")]
    sprawdz(systemy == ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"], f"{plik.name}: supportedOS {systemy}")
    ustawienia = {e.tag.split("}")[1]: (e.text or "").strip() for e in korzen.iter()
                  if e.tag.split("}")[0].startswith("{http://schemas.microsoft.com/SMI/")}
    ma_byc = {"dpiAware": "true/pm", "dpiAwareness": "PerMonitorV2", "activeCodePage": "UTF-8"}
    sprawdz(ustawienia == ma_byc, f"{plik.name}: ustawienia okien {ustawienia}, ma być {ma_byc}")
    poziom = [e.get("level") for e in korzen.iter(asm3 + "requestedExecutionLevel")]
    sprawdz(poziom == ["asInvoker"], f"{plik.name}: requestedExecutionLevel {poziom}")
    sprawdz(korzen.tag == asm1 + "assembly", f"{plik.name}: korzeń manifestu {korzen.tag}")


def wartosc_wersji(plik, nazwa):
    """Wartość z zasobu wersji (StringFileInfo, UTF-16LE): nazwa, zera do wyrównania, tekst do zera."""
    dane = Path(plik).read_bytes()
    klucz = nazwa.encode("utf-16-le") + b"\0\0"
    miejsce = dane.find(klucz)
    if miejsce < 0:
        return None
    miejsce += len(klucz)
    while dane[miejsce:miejsce + 2] == b"\0\0":
        miejsce += 2
    koniec = miejsce
    while dane[koniec:koniec + 2] != b"\0\0":
        koniec += 2
    return dane[miejsce:koniec].decode("utf-16-le")


def przypadek_rozlozenie(argumenty):
    with tempfile.TemporaryDirectory() as tmp:
        zainstaluj(argumenty, tmp)
        porownaj_liste(pliki_w(tmp), oczekiwane(argumenty), "cmake --install")
        for program in (p for p in oczekiwane(argumenty) if p.endswith(".exe")):
            sprawdz_manifest(Path(tmp) / program)
            for nazwa in ("CompanyName", "LegalCopyright"):
                wartosc = wartosc_wersji(Path(tmp) / program, nazwa)
                sprawdz(wartosc == argumenty.autor, f"{program}: {nazwa} {wartosc!r}, ma być {argumenty.autor!r}")
        qt_conf = (Path(tmp) / "qt.conf").read_text()
        sprawdz("Plugins = ." in qt_conf and "Translations = ." in qt_conf,
                f"qt.conf nie wskazuje wtyczek i tłumaczeń obok programu: {qt_conf!r}")
        ikona = (Path(tmp) / "data/ikona.ico").read_bytes()
        sprawdz(ikona == (Path(argumenty.zrodla) / "data/ikona.ico").read_bytes(), "data/ikona.ico inna niż w data/")


def przypadek_importy(argumenty):
    with tempfile.TemporaryDirectory() as tmp:
        zainstaluj(argumenty, tmp, "--strip")
        sprawdz_importy(argumenty, tmp)


def wymagaj_instalatora(argumenty):
    if not argumenty.instalator:
        pominiety("brak makensis (pakiet nsis) albo convert (pakiet imagemagick), więc nie ma celu instalator")
    for plik in (argumenty.instalator, argumenty.zip):
        sprawdz(Path(plik).is_file(), f"brak {plik}: zbuduj cel instalator")


def przypadek_zip(argumenty):
    wymagaj_instalatora(argumenty)
    with tempfile.TemporaryDirectory() as tmp:
        instalacja = Path(tmp) / "instalacja"
        zainstaluj(argumenty, instalacja, "--strip")
        porownaj_liste(pliki_w(instalacja), oczekiwane(argumenty), "cmake --install --strip")
        with zipfile.ZipFile(argumenty.zip) as z:
            nazwy = [i.filename for i in z.infolist() if not i.is_dir()]
            poza = [n for n in nazwy if not n.startswith("Zelvano/")]
            sprawdz(not poza, f"w zipie poza folderem Zelvano/: {poza}")
            z.extractall(Path(tmp) / "zip")
        czytaj = Path(tmp) / "zip/Zelvano/CZYTAJ.txt"
        sprawdz(czytaj.is_file(), "w zipie brak Zelvano/CZYTAJ.txt")
        tekst = czytaj.read_bytes()
        sprawdz(b"\n" not in tekst.replace(b"\r\n", b""), "CZYTAJ.txt bez końców linii Windows (CRLF)")
        tekst = tekst.decode("utf-8")
        for fragment in (f"Zelvano {argumenty.wersja}", "zelvano.exe", "%LOCALAPPDATA%\\Zelvano",
                         f"Wydawca: {argumenty.autor}"):
            sprawdz(fragment in tekst, f"CZYTAJ.txt bez {fragment!r}")
        czytaj.unlink()
        porownaj_tresc(Path(tmp) / "zip/Zelvano", instalacja, "zip")
        porownaj_tresc(argumenty.rozlozenie, instalacja, "rozłożenie instalatora")


# --- Wine ---

class Wine:
    """Własny prefiks Wine w drzewie budowania: świeża kopia wzoru (wzór raz przez tests/wine.sh)."""

    def __init__(self, argumenty):
        self.argumenty = argumenty
        wine = Path(argumenty.budowanie) / "wine"
        wzor = wine / "instalator-wzor"
        self.prefiks = wine / "instalator"
        subprocess.run(["bash", str(Path(argumenty.zrodla) / "tests/wine.sh"), str(wzor), "cmd", "/c", "exit"],
                       check=True, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.srodowisko(wzor), check=True)
        shutil.rmtree(self.prefiks, ignore_errors=True)
        shutil.copytree(wzor, self.prefiks, symlinks=True)
        uzytkownik = self.prefiks / "drive_c/users" / getpass.getuser()
        self.lokalne = uzytkownik / "AppData/Local"
        self.program = self.lokalne / "Programs/Zelvano"
        self.menu = uzytkownik / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        self.autostart = self.menu / "StartUp"

    def srodowisko(self, prefiks=None):
        env = dict(os.environ, WINEPREFIX=str(prefiks or self.prefiks), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
        for zmienna in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(zmienna, None)
        return env

    def uruchom(self, *polecenie, czekaj=True):
        wynik = subprocess.run(["wine", *map(str, polecenie)], env=self.srodowisko(), capture_output=True,
                               text=True, timeout=300)
        if czekaj:
            self.czekaj()
        return wynik

    def czekaj(self):
        """Do końca wszystkich procesów prefiksu i zapisu rejestru na dysk."""
        subprocess.run(["wineserver", "-w"], env=self.srodowisko(), check=True, timeout=300)

    def pomocnik(self, *polecenie):
        wynik = self.uruchom(self.argumenty.pomocnik, *polecenie, czekaj=False)
        sprawdz(wynik.returncode == 0, f"pomocnik {polecenie}: {wynik.returncode} {wynik.stderr}")
        return wynik.stdout.strip()

    def rejestr(self, plik):
        """Klucze pliku rejestru Wine (user.reg: HKCU, system.reg: HKLM) z wartościami."""
        klucze = {}
        wartosci = None
        for linia in (self.prefiks / plik).read_text(encoding="utf-8", errors="replace").splitlines():
            m = re.match(r"^\[(.*)\] \d+$", linia)
            if m:
                wartosci = klucze.setdefault(m.group(1).replace("\\\\", "\\"), {})
                continue
            m = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', linia)
            if wartosci is not None and m:
                wartosc = m.group(2)
                if wartosc.startswith('"') and wartosc.endswith('"'):
                    wartosc = re.sub(r"\\(.)", r"\1", wartosc[1:-1])
                elif wartosc.startswith("dword:"):
                    wartosc = int(wartosc[6:], 16)
                wartosci[re.sub(r"\\(.)", r"\1", m.group(1))] = wartosc
        return klucze

    def windows(self, sciezka):
        """Ścieżka w prefiksie jako ścieżka Windows (C:\\...)."""
        return "C:\\" + str(Path(sciezka).relative_to(self.prefiks / "drive_c")).replace("/", "\\")


def rozmiar_kb(katalog):
    return (sum((Path(katalog) / p).stat().st_size for p in pliki_w(katalog)) + 1023) // 1024


def zbuduj_starsza_wersje(argumenty, katalog):
    """Instalator wersji 0.9.0 z tym samym skryptem, z innym qt.conf: po nim widać, czy plik podmieniono."""
    pliki = katalog / "Zelvano"
    shutil.copytree(argumenty.rozlozenie, pliki)
    with open(pliki / "qt.conf", "a") as qt_conf:
        qt_conf.write("; wersja 0.9.0\n")
    wynik_exe = katalog / "zelvano-0.9.0-setup.exe"
    wynik = subprocess.run(
        ["makensis", "-V1", "-INPUTCHARSET", "UTF8", "-DWERSJA=0.9.0", f"-DAUTOR={argumenty.autor}",
         f"-DPROGRAM_MENU={argumenty.program_menu}", f"-DPLIKI={pliki}", f"-DLISTA={argumenty.lista}",
         f"-DWYNIK={wynik_exe}", f"-DOBRAZ={argumenty.obraz}", argumenty.skrypt_nsis], capture_output=True, text=True)
    sprawdz(wynik.returncode == 0, f"makensis wersji 0.9.0: {wynik.stdout}{wynik.stderr}")
    return wynik_exe, pliki


def sprawdz_instalacje(wine, pliki, wersja):
    with tempfile.TemporaryDirectory() as tmp:
        wzor = Path(tmp) / "wzor"
        shutil.copytree(pliki, wzor)
        # Deinstalator tworzy instalator; poza nim folder programu to dokładnie rozłożenie.
        shutil.copy(wine.program / DEINSTALATOR, wzor / DEINSTALATOR)
        porownaj_tresc(wine.program, wzor, f"folder programu po instalacji {wersja}")
    wpis = wine.rejestr("user.reg").get(KLUCZ_DEINSTALACJI)
    sprawdz(wpis is not None, f"brak HKCU\\{KLUCZ_DEINSTALACJI}")
    sprawdz(wpis.get("DisplayVersion") == wersja, f"DisplayVersion {wpis.get('DisplayVersion')}, ma być {wersja}")


def przypadek_wine(argumenty):
    if not shutil.which("wine") or not shutil.which("wineserver"):
        pominiety("brak Wine (pakiety wine, wine64)")
    wymagaj_instalatora(argumenty)
    robocze = Path(argumenty.budowanie) / "instalator-test"
    shutil.rmtree(robocze, ignore_errors=True)
    robocze.mkdir()
    stary_instalator, stare_pliki = zbuduj_starsza_wersje(argumenty, robocze)
    wine = Wine(argumenty)
    hklm_przed = wine.rejestr("system.reg")

    # Pierwsza instalacja (starsza wersja) w świeżym prefiksie.
    wynik = wine.uruchom(stary_instalator, "/S")
    sprawdz(wynik.returncode == 0, f"instalacja 0.9.0: kod {wynik.returncode}")
    sprawdz_instalacje(wine, stare_pliki, "0.9.0")

    # Działający pulpit (obraz zelvano-pulpit.exe otwarty przez proces): instalacja odmawia, nic nie zmienia.
    gotowe, koniec = robocze / "gotowe", robocze / "koniec"
    wstrzymany = subprocess.Popen(
        ["wine", argumenty.pomocnik, "wstrzymany", wine.windows(wine.program / "zelvano-pulpit.exe"),
         "Z:" + str(gotowe), "Z:" + str(koniec)], env=wine.srodowisko())
    try:
        for _ in range(600):
            if gotowe.exists() or wstrzymany.poll() is not None:
                break
            time.sleep(0.1)
        sprawdz(gotowe.exists(), f"pulpit nie ruszył wstrzymany (kod {wstrzymany.poll()})")
        wynik = wine.uruchom(argumenty.instalator, "/S", czekaj=False)
        sprawdz(wynik.returncode == 2, f"instalacja przy działającym pulpicie: kod {wynik.returncode}, ma być 2")
        porownaj_tresc(wine.program / "data", stare_pliki / "data", "data po odmowie")
        sprawdz((wine.program / "qt.conf").read_bytes() == (stare_pliki / "qt.conf").read_bytes(),
                "qt.conf podmieniony mimo odmowy instalacji")
        # Deinstalator na miejscu (_?=, bez kopii w %TEMP%), żeby jego kod wyjścia był kodem deinstalacji.
        wynik = wine.uruchom(wine.program / DEINSTALATOR, "/S", "_?=" + wine.windows(wine.program), czekaj=False)
        sprawdz(wynik.returncode == 2, f"deinstalacja przy działającym pulpicie: kod {wynik.returncode}, ma być 2")
        porownaj_liste(pliki_w(wine.program), pliki_w(stare_pliki) + [DEINSTALATOR], "folder po odmowie deinstalacji")
    finally:
        koniec.touch()
        wstrzymany.wait(timeout=60)
    wine.czekaj()
    sprawdz_instalacje(wine, stare_pliki, "0.9.0")

    # Aktualizacja na miejscu.
    wynik = wine.uruchom(argumenty.instalator, "/S")
    sprawdz(wynik.returncode == 0, f"aktualizacja: kod {wynik.returncode}")
    sprawdz_instalacje(wine, argumenty.rozlozenie, argumenty.wersja)
    sprawdz_importy(argumenty, wine.program)
    uzytkownika = wine.rejestr("user.reg")
    wpisy = [k for k in uzytkownika if k.startswith(KLUCZ_DEINSTALACJI.rsplit("\\", 1)[0] + "\\Zelvano")]
    sprawdz(wpisy == [KLUCZ_DEINSTALACJI], f"wpisy deinstalacji Zelvano: {wpisy}")
    wpis = uzytkownika[KLUCZ_DEINSTALACJI]
    folder = wine.windows(wine.program)
    ma_byc = {
        "DisplayName": "Zelvano",
        "DisplayVersion": argumenty.wersja,
        "Publisher": argumenty.autor,
        "DisplayIcon": folder + "\\data\\ikona.ico",
        "InstallLocation": folder,
        "UninstallString": f'"{folder}\\{DEINSTALATOR}"',
        "QuietUninstallString": f'"{folder}\\{DEINSTALATOR}" /S',
        "EstimatedSize": rozmiar_kb(argumenty.rozlozenie),
        "NoModify": 1,
        "NoRepair": 1,
    }
    rozne = {k: (wpis.get(k), v) for k, v in ma_byc.items() if wpis.get(k) != v}
    sprawdz(not rozne, f"wpis deinstalacji (jest, ma być): {rozne}")
    skrot = wine.menu / "Zelvano.lnk"
    sprawdz(skrot.is_file(), f"brak skrótu {skrot}")
    cel, ikona = wine.pomocnik("cel", wine.windows(skrot)).splitlines()
    sprawdz(cel.lower() == f"{folder}\\{argumenty.program_menu}".lower(), f"skrót menu Start wskazuje {cel}")
    sprawdz(ikona.lower() == f"{folder}\\data\\ikona.ico,0".lower(), f"ikona skrótu menu Start: {ikona}")
    # HKLM bez zmian poza tym, co Wine sam odświeża przy każdym starcie (czcionki, sterownik ekranu).
    hklm_po = wine.rejestr("system.reg")
    wlasne_wine = re.compile(r"\\Fonts$|^System\\CurrentControlSet\\Control\\Class\\")
    zmienione = [k for k in set(hklm_przed) | set(hklm_po)
                 if hklm_przed.get(k) != hklm_po.get(k) and not wlasne_wine.search(k)]
    sprawdz(not zmienione, f"instalator zmienił HKLM: {sorted(zmienione)}")
    sprawdz(not any("zelvano" in k.lower() or "zelvano" in str(w).lower() for k in hklm_po
                    for w in hklm_po[k].values()), "Zelvano w HKLM")

    # Deinstalacja: folder użytkownika i cudzy skrót Autostartu zostają, reszta znika.
    uzytkownik = wine.lokalne / "Zelvano"
    (uzytkownik / "data").mkdir(parents=True)
    ustawienia = os.urandom(8192)
    (uzytkownik / "zelvano.db").write_bytes(ustawienia)
    shutil.copy(Path(argumenty.rozlozenie) / "data/noty.wav", uzytkownik / "data/noty.wav")
    wine.pomocnik("obcy_skrot")
    obcy = wine.autostart / "Zelvano.lnk"
    sprawdz(obcy.is_file(), f"pomocnik nie zapisał {obcy}")
    wynik = wine.uruchom(wine.program / DEINSTALATOR, "/S")
    sprawdz(wynik.returncode == 0, f"deinstalacja: kod {wynik.returncode}")
    sprawdz(not wine.program.exists(), f"po deinstalacji został folder programu: {wine.program}")
    sprawdz(not skrot.exists(), "skrót w menu Start został po deinstalacji")
    sprawdz(KLUCZ_DEINSTALACJI not in wine.rejestr("user.reg"), "wpis deinstalacji został")
    sprawdz((uzytkownik / "zelvano.db").read_bytes() == ustawienia, "zelvano.db zmieniony przez deinstalację")
    porownaj_liste(pliki_w(uzytkownik), ["data/noty.wav", "zelvano.db"], "folder użytkownika po deinstalacji")
    sprawdz(obcy.is_file() and wine.pomocnik("cel", wine.windows(obcy)).splitlines()[0].lower().endswith("notepad.exe"),
            "deinstalacja usunęła cudzy skrót Zelvano.lnk z Autostartu")

    # Własny skrót Autostartu (zapisany przez jednostkę startu po zalogowaniu) znika z deinstalacją.
    obcy.unlink()
    wynik = wine.uruchom(argumenty.instalator, "/S")
    sprawdz(wynik.returncode == 0, f"ponowna instalacja: kod {wynik.returncode}")
    wine.pomocnik("autostart")
    sprawdz(obcy.is_file(), "start po zalogowaniu nie zapisał Zelvano.lnk")
    wynik = wine.uruchom(wine.program / DEINSTALATOR, "/S")
    sprawdz(wynik.returncode == 0, f"druga deinstalacja: kod {wynik.returncode}")
    sprawdz(not obcy.exists(), "własny skrót Zelvano.lnk został w Autostarcie po deinstalacji")
    sprawdz(not wine.program.exists(), "folder programu został po drugiej deinstalacji")
    sprawdz((uzytkownik / "zelvano.db").read_bytes() == ustawienia, "zelvano.db zmieniony przez drugą deinstalację")


PRZYPADKI = {
    "rozlozenie": przypadek_rozlozenie,
    "importy": przypadek_importy,
    "zip": przypadek_zip,
    "wine": przypadek_wine,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("przypadek", choices=PRZYPADKI)
    parser.add_argument("--budowanie", required=True)
    parser.add_argument("--zrodla", required=True)
    parser.add_argument("--wersja", required=True)
    parser.add_argument("--autor", required=True)
    parser.add_argument("--program-menu", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--czas-zrodel", required=True)
    parser.add_argument("--instalator")
    parser.add_argument("--zip")
    parser.add_argument("--rozlozenie")
    parser.add_argument("--skrypt-nsis")
    parser.add_argument("--lista")
    parser.add_argument("--pomocnik")
    parser.add_argument("--obraz")
    argumenty = parser.parse_args()
    if argumenty.pomocnik:
        argumenty.pomocnik = "Z:" + argumenty.pomocnik
    try:
        PRZYPADKI[argumenty.przypadek](argumenty)
    except Niepowodzenie as e:
        print(f"NIE PRZESZEDŁ: {e}", file=sys.stderr)
        return 1
    print(f"instalator.{argumenty.przypadek}: w porządku")
    return 0


if __name__ == "__main__":
    sys.exit(main())
