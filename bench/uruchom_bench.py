#!/usr/bin/env python3
"""Benchmark liczenia 10 000 zamówień (100 stron po 100 i pusta strona) wobec lokalnej usługi przez HTTPS.

Porównuje licznik programu z dwoma odniesieniami robiącymi to samo stronicowanie wobec tej samej usługi:
skryptem w Pythonie (urllib + json) i jednym procesem curl na liczenie (--next dla każdej strony,
jedno utrzymywane połączenie). Dla każdego: strony na sekundę, ms CPU na stronę, szczytowa pamięć (max RSS)
i połączenia TLS na liczenie.

Użycie: uruchom_bench.py SERWER_BENCH LICZNIK_BENCH KATALOG_CERTYFIKATOW [LICZEN]
"""
import json
import os
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

TUTAJ = os.path.dirname(os.path.abspath(__file__))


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


def main():
    serwer_bench, licznik_bench, certyfikaty = sys.argv[1], sys.argv[2], sys.argv[3]
    liczen = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    plik_ca = os.path.join(certyfikaty, "ca.pem")
    kontekst = ssl.create_default_context(cafile=plik_ca)

    with tempfile.TemporaryDirectory() as katalog:
        plik_portu = os.path.join(katalog, "port")
        serwer = subprocess.Popen([serwer_bench, certyfikaty, plik_portu])
        try:
            for _ in range(600):
                if os.path.exists(plik_portu) and open(plik_portu).read().strip():
                    break
                time.sleep(0.05)
            port = int(open(plik_portu).read())
            baza = f"https://127.0.0.1:{port}"
            adres = baza + "/connector.php"

            def pobierz(sciezka):
                with urllib.request.urlopen(baza + sciezka, context=kontekst, timeout=10) as o:
                    return json.loads(o.read())

            od = pobierz("/od")
            stron = len(od)  # strony z zamówieniami i pusta na końcu
            pobierz("/stan")
            wyniki = []

            # 1. Licznik programu: jeden proces, kilka liczeń.
            wyjscie, _, cpu, rss = uruchom([licznik_bench, adres, plik_ca, str(liczen)])
            dane = json.loads(wyjscie)
            stan = pobierz("/stan")
            assert dane["ilosc"] == 10000, dane["ilosc"]
            assert stan["zapytania"] == stron * liczen, stan
            wyniki.append(("zelvano (libcurl + simdjson)", sum(dane["czasy_ms"]) / 1000.0, cpu, rss,
                           stan["polaczenia"] / liczen))

            # 2. Python: urllib + json, jeden proces, tyle samo liczeń.
            wyjscie, _, cpu, rss = uruchom([sys.executable, os.path.join(TUTAJ, "odniesienie_python.py"),
                                            adres, plik_ca, str(liczen)])
            dane = json.loads(wyjscie)
            stan = pobierz("/stan")
            assert dane["ilosc"] == 10000, dane["ilosc"]
            assert stan["zapytania"] == stron * liczen, stan
            wyniki.append(("python3 urllib + json", sum(dane["czasy_ms"]) / 1000.0, cpu, rss,
                           stan["polaczenia"] / liczen))

            # 3. curl: jeden proces na liczenie, --next dla każdej strony (gotowe treści zapytań).
            konfiguracja = os.path.join(katalog, "curl.cfg")
            with open(konfiguracja, "w") as plik:
                for i, wartosc in enumerate(od):
                    if i:
                        plik.write("next\n")
                    parametry = json.dumps({"status_id": "17", "date_confirmed_from": str(wartosc)},
                                           separators=(",", ":"))
                    tresc = "method=getOrders&parameters=" + urllib.parse.quote_plus(parametry, safe="-._~")
                    plik.write(f'url = "{adres}"\ncacert = "{plik_ca}"\nheader = "X-BLToken: token-benchmarku"\n'
                               f'data-binary = "{tresc}"\noutput = "/dev/null"\nsilent\nshow-error\n')
            czas_curl = 0.0
            cpu_curl = 0.0
            rss_curl = 0
            for _ in range(liczen):
                _, czas, cpu, rss = uruchom(["curl", "-K", konfiguracja])
                czas_curl += czas
                cpu_curl += cpu
                rss_curl = max(rss_curl, rss)
            stan = pobierz("/stan")
            assert stan["zapytania"] == stron * liczen, stan
            wyniki.append(("curl --next (1 proces na liczenie)", czas_curl, cpu_curl, rss_curl,
                           stan["polaczenia"] / liczen))
        finally:
            serwer.terminate()
            serwer.wait()

    wszystkie = stron * liczen
    print(f"\nLiczenie 10 000 zamówień: {stron} zapytań na liczenie ({stron - 1} stron po 100 i pusta), "
          f"{liczen} liczeń na narzędzie\n")
    print(f"{'narzędzie':40} {'strony/s':>10} {'ms CPU/strona':>14} {'max RSS MiB':>12} {'połączenia/liczenie':>20}")
    for nazwa, czas, cpu, rss, polaczenia in wyniki:
        print(f"{nazwa:40} {wszystkie / czas:10.1f} {cpu * 1000.0 / wszystkie:14.3f} {rss / 1024.0:12.1f} "
              f"{polaczenia:20.1f}")
    nasz, python, curl = wyniki
    print()
    print(f"zelvano / python (strony/s): {python[1] / nasz[1]:.2f}x  (cel: co najmniej 5x)")
    print(f"czas zelvano / czas curl:    {nasz[1] / curl[1]:.2f}x  (cel: najwyżej 1.5x)")
    print(f"uzgodnienia TLS na liczenie (zelvano): {nasz[4]:.1f}  (cel: 1)")
    ok = python[1] / nasz[1] >= 5 and nasz[1] / curl[1] <= 1.5 and nasz[4] == 1
    print("WYNIK:", "cele spełnione" if ok else "cele NIE spełnione")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
