#!/usr/bin/env python3
"""Benchmark liczenia zamówień: lokalnie i na symulowanym łączu.

1. Lokalnie: 10 000 zamówień (100 stron po 100 i pusta strona) z lokalnej usługi HTTPS, bez pakowania.
   Licznik programu wobec dwóch odniesień robiących to samo stronicowanie: skryptu w Pythonie (urllib + json)
   i jednego procesu curl na liczenie (--next dla każdej strony, jedno utrzymywane połączenie). Dla każdego:
   strony na sekundę, ms CPU na stronę, szczytowa pamięć (max RSS) i połączenia TLS na liczenie.
2. Łącze: 30 ms obiegu, 40 Mbit/s (lacze.py), usługa pakuje gzip, gdy klient o to prosi. Dwa konta, cykle
   jak w pętli odświeżania (cztery liczenia po kolei): małe (250, 3, 0 i 1 zamówienie, 9 zapytań na cykl)
   i duże (4 x 2500, 108 zapytań). Dla każdego narzędzia: czas cyklu, uzgodnienia TLS na cykl, bajty
   na łączu i dolna granica, którą wyznacza samo stronicowanie: zapytania x obieg + bajty / przepustowość.

Kończy się kodem 1, gdy któryś cel nie jest osiągnięty.

Użycie: uruchom_bench.py SERWER_BENCH LICZNIK_BENCH KATALOG_CERTYFIKATOW [LICZEN] [--bez-lacza]
"""
import json
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

TUTAJ = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TUTAJ)

OBIEG_S = 0.030
PRZEPUSTOWOSC_MBIT = 40
BAJTY_NA_S = PRZEPUSTOWOSC_MBIT * 1e6 / 8
PRZERWA_MIEDZY_CYKLAMI_S = 1.0

KONTA = {
    "małe": {"statusy": ["101", "102", "103", "104"], "zelvano": 8, "python": 3, "curl": 3},
    "duże": {"statusy": ["201", "202", "203", "204"], "zelvano": 4, "python": 2, "curl": 2},
}


def uruchom(polecenie):
    """Uruchamia proces potomny; oddaje (wyjście, czas ścienny s, CPU s, max RSS w KiB)."""
    start = time.perf_counter()
    proces = subprocess.Popen(polecenie, stdout=subprocess.PIPE)
    wyjscie = proces.stdout.read()
    _, status, zuzycie = os.wait4(proces.pid, 0)
    czas = time.perf_counter() - start
    proces.returncode = os.waitstatus_to_exitcode(status)
    if proces.returncode != 0:
        raise RuntimeError(f"{polecenie[0]} zakończył się kodem {proces.returncode}")
    return wyjscie.decode(), czas, zuzycie.ru_utime + zuzycie.ru_stime, zuzycie.ru_maxrss


def start_uslugi(polecenie, plik_portu):
    serwer = subprocess.Popen(polecenie)
    for _ in range(1200):
        if os.path.exists(plik_portu) and open(plik_portu).read().strip():
            return serwer, int(open(plik_portu).read())
        if serwer.poll() is not None:
            raise RuntimeError("usługa benchmarku nie wystartowała")
        time.sleep(0.05)
    raise RuntimeError("usługa benchmarku nie podała portu")


def konfiguracja_curl(plik, adres, plik_ca, zapytania, spakowane):
    """Plik -K dla curl: jedno zapytanie na blok (--next), gotowe treści formularza."""
    with open(plik, "w") as wyjscie:
        for i, (status, od) in enumerate(zapytania):
            if i:
                wyjscie.write("next\n")
            parametry = json.dumps({"status_id": status, "date_confirmed_from": str(od)}, separators=(",", ":"))
            tresc = "method=getOrders&parameters=" + urllib.parse.quote_plus(parametry, safe="-._~")
            wyjscie.write(f'url = "{adres}"\ncacert = "{plik_ca}"\nheader = "X-BLToken: token-benchmarku"\n'
                          f'data-binary = "{tresc}"\noutput = "/dev/null"\nsilent\nshow-error\n')
            if spakowane:
                wyjscie.write("compressed\n")


def pomiar_lokalny(serwer_bench, licznik_bench, certyfikaty, liczen, katalog):
    plik_ca = os.path.join(certyfikaty, "ca.pem")
    kontekst = ssl.create_default_context(cafile=plik_ca)
    plik_portu = os.path.join(katalog, "port-lokalny")
    serwer, port = start_uslugi([serwer_bench, certyfikaty, plik_portu], plik_portu)
    try:
        baza = f"https://127.0.0.1:{port}"
        adres = baza + "/connector.php"

        def pobierz(sciezka):
            with urllib.request.urlopen(baza + sciezka, context=kontekst, timeout=10) as o:
                return json.loads(o.read())

        od = pobierz("/od?status=17")
        stron = len(od)  # strony z zamówieniami i pusta na końcu
        pobierz("/stan")
        wyniki = []

        # 1. Licznik programu: jeden proces, kilka liczeń (jedno utrzymywane połączenie).
        wyjscie, _, cpu, rss = uruchom([licznik_bench, adres, plik_ca, str(liczen)])
        dane = json.loads(wyjscie)
        stan = pobierz("/stan")
        assert dane["ilosc"] == 10000, dane["ilosc"]
        assert stan["zapytania"] == stron * liczen, stan
        wyniki.append(("zelvano (libcurl + simdjson)", sum(dane["czasy_ms"]) / 1000.0, dane["cpu_ms"] / 1000.0,
                       cpu, rss, stan["polaczenia"] / liczen))

        # 2. Python: urllib + json, jeden proces, tyle samo liczeń.
        wyjscie, _, cpu, rss = uruchom([sys.executable, os.path.join(TUTAJ, "odniesienie_python.py"),
                                        adres, plik_ca, str(liczen)])
        dane = json.loads(wyjscie)
        stan = pobierz("/stan")
        assert dane["ilosc"] == 10000, dane["ilosc"]
        assert stan["zapytania"] == stron * liczen, stan
        wyniki.append(("python3 urllib + json", sum(dane["czasy_ms"]) / 1000.0, dane["cpu_ms"] / 1000.0, cpu, rss,
                       stan["polaczenia"] / liczen))

        # 3. curl: jeden proces na liczenie, --next dla każdej strony (gotowe treści zapytań).
        konfiguracja = os.path.join(katalog, "curl-lokalny.cfg")
        konfiguracja_curl(konfiguracja, adres, plik_ca, [("17", w) for w in od], False)
        czas_curl = cpu_curl = 0.0
        rss_curl = 0
        for _ in range(liczen):
            _, czas, cpu, rss = uruchom(["curl", "-K", konfiguracja])
            czas_curl += czas
            cpu_curl += cpu
            rss_curl = max(rss_curl, rss)
        stan = pobierz("/stan")
        assert stan["zapytania"] == stron * liczen, stan
        wyniki.append(("curl --next (1 proces na liczenie)", czas_curl, cpu_curl, cpu_curl, rss_curl,
                       stan["polaczenia"] / liczen))
    finally:
        serwer.terminate()
        serwer.wait()

    wszystkie = stron * liczen
    print(f"\n== Lokalnie: liczenie 10 000 zamówień, {stron} zapytań na liczenie ({stron - 1} stron po 100 i pusta), "
          f"{liczen} liczeń na narzędzie, bez pakowania\n")
    print(f"{'narzędzie':38} {'strony/s':>9} {'ms CPU/strona':>14} {'(cały proces)':>14} {'max RSS MiB':>12} "
          f"{'połączenia/liczenie':>20}")
    for nazwa, czas, cpu, cpu_procesu, rss, polaczenia in wyniki:
        print(f"{nazwa:38} {wszystkie / czas:9.1f} {cpu * 1000.0 / wszystkie:14.3f} "
              f"{cpu_procesu * 1000.0 / wszystkie:14.3f} {rss / 1024.0:12.1f} {polaczenia:20.1f}")
    nasz, python, curl = wyniki
    cpu_strony = nasz[2] * 1000.0 / wszystkie
    cele = [
        (f"zelvano / python (strony/s): {python[1] / nasz[1]:.2f}x", "co najmniej 5x", python[1] / nasz[1] >= 5),
        (f"czas zelvano / czas curl:    {nasz[1] / curl[1]:.2f}x", "najwyżej 1.0x", nasz[1] / curl[1] <= 1.0),
        (f"ms CPU na stronę (zelvano, liczenie): {cpu_strony:.3f}", "najwyżej 0.7", cpu_strony <= 0.7),
        (f"połączenia TLS na {liczen} liczeń (zelvano): {nasz[5] * liczen:.0f}", "1", round(nasz[5] * liczen) == 1),
    ]
    print()
    for opis, cel, ok in cele:
        print(f"{opis}  (cel: {cel}){'' if ok else '  <- NIE'}")
    return all(ok for _, _, ok in cele)


def cykle_procesu(polecenie, ile, posrednik):
    """Cykle w jednym procesie sterowanym liniami wejścia; oddaje dla każdego cyklu (wynik, bajty, połączenia)."""
    proces = subprocess.Popen(polecenie, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    wyniki = []
    try:
        for _ in range(ile):
            przed = posrednik.stan()
            proces.stdin.write("cykl\n")
            proces.stdin.flush()
            linia = proces.stdout.readline()
            if not linia:
                raise RuntimeError(f"{polecenie[0]} przerwał cykl")
            po = posrednik.stan()
            dane = json.loads(linia)
            wyniki.append((dane["ms"] / 1000.0, (po[0] - przed[0]) + (po[1] - przed[1]), po[2] - przed[2],
                           dane["ilosci"]))
            time.sleep(PRZERWA_MIEDZY_CYKLAMI_S)
    finally:
        proces.stdin.close()
        if proces.wait() != 0:
            raise RuntimeError(f"{polecenie[0]} zakończył się kodem {proces.returncode}")
    return wyniki


def cykle_curl(konfiguracja, ile, posrednik):
    wyniki = []
    for _ in range(ile):
        przed = posrednik.stan()
        _, czas, _, _ = uruchom(["curl", "-K", konfiguracja])
        po = posrednik.stan()
        wyniki.append((czas, (po[0] - przed[0]) + (po[1] - przed[1]), po[2] - przed[2], None))
        time.sleep(PRZERWA_MIEDZY_CYKLAMI_S)
    return wyniki


def pomiar_lacza(serwer_bench, licznik_bench, certyfikaty, katalog):
    import lacze

    plik_ca = os.path.join(certyfikaty, "ca.pem")
    polaczenie = lacze.Lacze(PRZEPUSTOWOSC_MBIT)
    try:
        plik_portu = os.path.join(katalog, "port-lacza")
        serwer, port = start_uslugi(["ip", "netns", "exec", polaczenie.usluga, serwer_bench, certyfikaty, plik_portu,
                                     lacze.ADRES_USLUGI, "gzip"], plik_portu)
        try:
            polaczenie.wejdz_jako_klient()
            posrednik = lacze.Posrednik(port, OBIEG_S)
            adres = f"https://127.0.0.1:{posrednik.port}/connector.php"
            # Stan usługi wprost przez parę veth, z pominięciem pośrednika (certyfikat jest na 127.0.0.1:
            # łańcuch sprawdzany, nazwa nie).
            kontekst_stanu = ssl.create_default_context(cafile=plik_ca)
            kontekst_stanu.check_hostname = False

            def pobierz(sciezka):
                with urllib.request.urlopen(f"https://{lacze.ADRES_USLUGI}:{port}{sciezka}", context=kontekst_stanu,
                                            timeout=10) as o:
                    return json.loads(o.read())

            raporty = []
            ok = True
            for nazwa_konta, konto in KONTA.items():
                statusy = konto["statusy"]
                zapytania = [(s, w) for s in statusy for w in pobierz(f"/od?status={s}")]
                pobierz("/stan")
                lista = ",".join(statusy)
                narzedzia = []
                zel = cykle_procesu([licznik_bench, adres, plik_ca, "cykle", lista], konto["zelvano"], posrednik)
                narzedzia.append(("zelvano", zel, pobierz("/stan"), konto["zelvano"]))
                py = cykle_procesu([sys.executable, os.path.join(TUTAJ, "odniesienie_python.py"), adres, plik_ca,
                                    "cykle", lista], konto["python"], posrednik)
                narzedzia.append(("python3 urllib", py, pobierz("/stan"), konto["python"]))
                konfiguracja = os.path.join(katalog, f"curl-{statusy[0]}.cfg")
                konfiguracja_curl(konfiguracja, adres, plik_ca, zapytania, True)
                cu = cykle_curl(konfiguracja, konto["curl"], posrednik)
                narzedzia.append(("curl --next --compressed", cu, pobierz("/stan"), konto["curl"]))
                ok = raport_konta(nazwa_konta, zapytania, narzedzia, raporty) and ok
        finally:
            serwer.terminate()
            serwer.wait()
    finally:
        polaczenie.zamknij()
    return ok


def raport_konta(nazwa_konta, zapytania, narzedzia, raporty):
    na_cykl = len(zapytania)
    print(f"\n== Łącze {OBIEG_S * 1000:.0f} ms obiegu, {PRZEPUSTOWOSC_MBIT} Mbit/s: konto {nazwa_konta}, "
          f"{na_cykl} zapytań na cykl, usługa pakuje gzip na życzenie\n")
    print(f"{'narzędzie':26} {'cykl':>6} {'czas s':>16} {'TLS/cykl':>9} {'KB na łączu':>12} {'granica s':>10} "
          f"{'czas/granica':>13} {'KB JSON':>9}")
    podsumowanie = {}
    for nazwa, cykle, stan, ile in narzedzia:
        assert stan["zapytania"] == na_cykl * ile, (nazwa, stan, na_cykl * ile)
        json_na_cykl = stan["bajty_json"] / ile
        for cykl in cykle:
            if cykl[3] is not None:
                assert cykl[3] == cykle[0][3], (nazwa, cykl[3])
        grupy = [("pierwszy", cykle[:1]), ("kolejne", cykle[1:])] if nazwa == "zelvano" else [("każdy", cykle)]
        for opis, grupa in grupy:
            if not grupa:
                continue
            czasy = [c[0] for c in grupa]
            bajty = statistics.median(c[1] for c in grupa)
            tls = max(c[2] for c in grupa)
            granica = na_cykl * OBIEG_S + bajty / BAJTY_NA_S
            mediana = statistics.median(czasy)
            zakres = f"{min(czasy):.3f}–{max(czasy):.3f}" if len(czasy) > 1 else f"{czasy[0]:.3f}"
            print(f"{nazwa:26} {opis:>8} {zakres:>14} {tls:9d} {bajty / 1000:12.1f} {granica:10.3f} "
                  f"{mediana / granica:12.2f}x {json_na_cykl / 1000:9.1f}")
            podsumowanie[(nazwa, opis)] = {"mediana": mediana, "max": max(czasy), "granica": granica,
                                           "bajty": bajty, "tls": tls, "json": json_na_cykl}
    zel = podsumowanie[("zelvano", "kolejne")]
    py = podsumowanie[("python3 urllib", "każdy")]
    cele = [
        (f"uzgodnienia TLS w kolejnym cyklu (zelvano): {zel['tls']}", "0", zel["tls"] == 0),
        (f"kolejny cykl zelvano / granica: {zel['mediana'] / zel['granica']:.2f}x (mediana), "
         f"{zel['max'] / zel['granica']:.2f}x (najgorszy)", "najwyżej 1.3x", zel["mediana"] <= 1.3 * zel["granica"]),
    ]
    if nazwa_konta == "małe":
        cele.append((f"python / zelvano (czas cyklu): {py['mediana'] / zel['mediana']:.2f}x", "co najmniej 3x",
                     py["mediana"] >= 3 * zel["mediana"]))
    else:
        cele.append((f"bajty na łączu / JSON (zelvano): {zel['bajty'] / zel['json'] * 100:.1f} %", "najwyżej 30 %",
                     zel["bajty"] <= 0.3 * zel["json"]))
    print()
    for opis, cel, ok in cele:
        print(f"{opis}  (cel: {cel}){'' if ok else '  <- NIE'}")
    raporty.append(podsumowanie)
    return all(ok for _, _, ok in cele)


def main():
    argumenty = [a for a in sys.argv[1:] if not a.startswith("--")]
    serwer_bench, licznik_bench, certyfikaty = argumenty[0], argumenty[1], argumenty[2]
    liczen = int(argumenty[3]) if len(argumenty) > 3 else 5
    with tempfile.TemporaryDirectory() as katalog:
        ok = pomiar_lokalny(serwer_bench, licznik_bench, certyfikaty, liczen, katalog)
        if "--bez-lacza" not in sys.argv:
            ok = pomiar_lacza(serwer_bench, licznik_bench, certyfikaty, katalog) and ok
    print("\nWYNIK:", "cele spełnione" if ok else "cele NIE spełnione")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
