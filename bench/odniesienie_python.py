#!/usr/bin/env python3
"""Odniesienie: to samo stronicowanie getOrders w Pythonie z samą biblioteką standardową (urllib + json).

Użycie: odniesienie_python.py ADRES PLIK_CA LICZEN
Wypisuje jedną linię JSON: liczba zamówień i czasy liczeń w ms.
"""
import json
import ssl
import sys
import time
import urllib.parse
import urllib.request


def policz(adres, kontekst, status_id, token):
    pozycja = 0
    ilosc = 0
    daty = []
    while True:
        parametry = json.dumps({"status_id": status_id, "date_confirmed_from": str(pozycja + 1)},
                               separators=(",", ":"))
        tresc = urllib.parse.urlencode({"method": "getOrders", "parameters": parametry}).encode()
        zapytanie = urllib.request.Request(adres, data=tresc, method="POST", headers={"X-BLToken": token})
        with urllib.request.urlopen(zapytanie, context=kontekst, timeout=10) as odpowiedz:
            dane = json.loads(odpowiedz.read())
        if dane.get("status") != "SUCCESS":
            raise RuntimeError(dane)
        zamowienia = dane["orders"]
        if not zamowienia:
            return ilosc, daty
        for z in zamowienia:
            daty.append(json.dumps(z["date_in_status"]))
            ilosc += 1
        pozycja = int(zamowienia[-1]["date_confirmed"])


def main():
    adres, plik_ca, liczen = sys.argv[1], sys.argv[2], int(sys.argv[3])
    kontekst = ssl.create_default_context(cafile=plik_ca)
    czasy = []
    ilosc = -1
    for _ in range(liczen):
        start = time.perf_counter()
        ilosc, _daty = policz(adres, kontekst, "17", "token-benchmarku")
        czasy.append((time.perf_counter() - start) * 1000.0)
    print(json.dumps({"ilosc": ilosc, "czasy_ms": czasy}))


if __name__ == "__main__":
    main()
