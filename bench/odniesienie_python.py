#!/usr/bin/env python3
"""Odniesienie: to samo stronicowanie getOrders w Pythonie z samą biblioteką standardową (urllib + json).

Użycie: odniesienie_python.py ADRES PLIK_CA LICZEN
    LICZEN liczeń statusu 17; wypisuje jedną linię JSON: liczba zamówień, czasy liczeń w ms i CPU liczeń.
Użycie: odniesienie_python.py ADRES PLIK_CA cykle STATUS,STATUS,...
    Po każdej linii z wejścia jeden cykl (liczenia statusów po kolei); po cyklu linia JSON z czasem i liczbami.
"""
import json
import ssl
import sys
import time
import urllib.parse
import urllib.request


def policz(adres, kontekst, status_id, token):
    # Stronicowanie jak w liczniku: po pełnej stronie (100) od sekundy jej ostatniego zamówienia, z każdym
    # zamówieniem liczonym raz według order_id; po krótszej od sekundy + 1.
    od = 1
    ilosc = 0
    daty = []
    policzone = set()
    while True:
        parametry = json.dumps({"status_id": status_id, "date_confirmed_from": str(od)},
                               separators=(",", ":"))
        tresc = urllib.parse.urlencode({"method": "getOrders", "parameters": parametry}).encode()
        zapytanie = urllib.request.Request(adres, data=tresc, method="POST", headers={"X-BLToken": token})
        with urllib.request.urlopen(zapytanie, context=kontekst, timeout=30) as odpowiedz:
            dane = json.loads(odpowiedz.read())
        if dane.get("status") != "SUCCESS":
            raise RuntimeError(dane)
        zamowienia = dane["orders"]
        if not zamowienia:
            return ilosc, daty
        for z in zamowienia:
            if z["order_id"] in policzone:
                continue
            policzone.add(z["order_id"])
            daty.append(json.dumps(z["date_in_status"]))
            ilosc += 1
        ostatnia = int(zamowienia[-1]["date_confirmed"])
        jedna_sekunda = all(int(z["date_confirmed"]) == ostatnia for z in zamowienia)
        od = ostatnia if len(zamowienia) >= 100 and not jedna_sekunda else ostatnia + 1


def main():
    adres, plik_ca = sys.argv[1], sys.argv[2]
    kontekst = ssl.create_default_context(cafile=plik_ca)
    if sys.argv[3] == "cykle":
        statusy = sys.argv[4].split(",")
        for _ in sys.stdin:
            start = time.perf_counter()
            cpu = time.process_time()
            ilosci = [policz(adres, kontekst, s, "token-benchmarku")[0] for s in statusy]
            print(json.dumps({"ms": (time.perf_counter() - start) * 1000.0,
                              "cpu_ms": (time.process_time() - cpu) * 1000.0, "ilosci": ilosci}), flush=True)
        return
    liczen = int(sys.argv[3])
    czasy = []
    ilosc = -1
    cpu = time.process_time()
    for _ in range(liczen):
        start = time.perf_counter()
        ilosc, _daty = policz(adres, kontekst, "17", "token-benchmarku")
        czasy.append((time.perf_counter() - start) * 1000.0)
    print(json.dumps({"ilosc": ilosc, "czasy_ms": czasy, "cpu_ms": (time.process_time() - cpu) * 1000.0}))


if __name__ == "__main__":
    main()
