"""Symulowane łącze dla benchmarku: dwie własne przestrzenie sieciowe połączone parą veth i opóźniający pośrednik.

Klient (licznik programu, Python, curl) działa w przestrzeni "klient" i łączy się z pośrednikiem na
127.0.0.1 (certyfikat usługi jest na 127.0.0.1). Pośrednik przekazuje połączenie TCP przez parę veth do
usługi w przestrzeni "usługa"; oba końce pary mają tc tbf o przepustowości łącza, więc każdy kierunek ma
swoje 40 Mbit/s jak prawdziwe łącze. Pośrednik opóźnia każdy kawałek o pół czasu obiegu w każdą stronę,
a pierwsze dane klienta dodatkowo o jeden obieg (uzgodnienie TCP, które przez lokalne gniazdo nic nie kosztuje).
Liczy bajty w obie strony i połączenia (każde połączenie TCP to jedno uzgodnienie TLS).
"""
import asyncio
import ctypes
import os
import socket
import subprocess
import threading

CLONE_NEWNET = 0x40000000
ADRES_KLIENTA = "10.77.0.1"
ADRES_USLUGI = "10.77.0.2"


def ip(*argumenty):
    subprocess.run(["ip", *argumenty], check=True)


def w_przestrzeni(nazwa, *polecenie):
    subprocess.run(["ip", "netns", "exec", nazwa, *polecenie], check=True)


class Lacze:
    """Dwie przestrzenie sieciowe z parą veth i tbf; usuwane przy zamknięciu."""

    def __init__(self, przepustowosc_mbit):
        przyrostek = str(os.getpid())
        self.klient = "zelvano-klient-" + przyrostek
        self.usluga = "zelvano-usluga-" + przyrostek
        self.utworzone = []
        try:
            for nazwa in (self.klient, self.usluga):
                ip("netns", "add", nazwa)
                self.utworzone.append(nazwa)
            w_przestrzeni(self.klient, "ip", "link", "add", "vk", "type", "veth", "peer", "name", "vu",
                          "netns", self.usluga)
            for nazwa, urzadzenie, adres in ((self.klient, "vk", ADRES_KLIENTA), (self.usluga, "vu", ADRES_USLUGI)):
                w_przestrzeni(nazwa, "ip", "link", "set", "lo", "up")
                w_przestrzeni(nazwa, "ip", "addr", "add", adres + "/24", "dev", urzadzenie)
                w_przestrzeni(nazwa, "ip", "link", "set", urzadzenie, "up")
                w_przestrzeni(nazwa, "tc", "qdisc", "add", "dev", urzadzenie, "root", "tbf", "rate",
                              f"{przepustowosc_mbit}mbit", "burst", "32kbit", "latency", "400ms")
        except Exception:
            self.zamknij()
            raise

    def wejdz_jako_klient(self):
        """Przenosi ten proces (przed startem wątków) do przestrzeni klienta; procesy potomne dziedziczą ją."""
        libc = ctypes.CDLL(None, use_errno=True)
        plik = os.open(f"/run/netns/{self.klient}", os.O_RDONLY)
        try:
            if libc.setns(plik, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
        finally:
            os.close(plik)

    def zamknij(self):
        for nazwa in reversed(self.utworzone):
            subprocess.run(["ip", "netns", "del", nazwa], check=False)
        self.utworzone = []


class Posrednik:
    """Pośrednik TCP z opóźnieniem w wątku z własną pętlą asyncio; liczniki czytane między cyklami."""

    def __init__(self, port_uslugi, obieg_s):
        self.port_uslugi = port_uslugi
        self.obieg = obieg_s
        self.bajty_do_uslugi = 0
        self.bajty_od_uslugi = 0
        self.polaczenia = 0
        self.petla = asyncio.new_event_loop()
        gotowy = threading.Event()
        self.port = None

        def watek():
            asyncio.set_event_loop(self.petla)
            serwer = self.petla.run_until_complete(asyncio.start_server(self.obsluz, "127.0.0.1", 0))
            self.port = serwer.sockets[0].getsockname()[1]
            gotowy.set()
            self.petla.run_forever()

        threading.Thread(target=watek, daemon=True).start()
        gotowy.wait()

    def stan(self):
        return (self.bajty_do_uslugi, self.bajty_od_uslugi, self.polaczenia)

    async def obsluz(self, czytnik_klienta, pisarz_klienta):
        self.polaczenia += 1
        przyjete = self.petla.time()
        try:
            czytnik_uslugi, pisarz_uslugi = await asyncio.open_connection(ADRES_USLUGI, self.port_uslugi)
        except OSError:
            pisarz_klienta.close()
            return
        for pisarz in (pisarz_klienta, pisarz_uslugi):
            pisarz.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        await asyncio.gather(
            self.przekazuj(czytnik_klienta, pisarz_uslugi, True, przyjete + self.obieg),
            self.przekazuj(czytnik_uslugi, pisarz_klienta, False, 0.0))
        for pisarz in (pisarz_klienta, pisarz_uslugi):
            pisarz.close()

    async def przekazuj(self, czytnik, pisarz, do_uslugi, najwczesniej):
        """Każdy kawałek wychodzi pół obiegu po przyjęciu (nie wcześniej niż najwczesniej + pół obiegu)."""
        kolejka = asyncio.Queue()

        async def pisz():
            while True:
                termin, dane = await kolejka.get()
                czekaj = termin - self.petla.time()
                if czekaj > 0:
                    await asyncio.sleep(czekaj)
                if dane is None:
                    try:
                        pisarz.write_eof()
                    except OSError:
                        pass
                    return
                pisarz.write(dane)
                try:
                    await pisarz.drain()
                except OSError:
                    return

        zadanie = asyncio.ensure_future(pisz())
        while True:
            try:
                dane = await czytnik.read(1 << 16)
            except OSError:
                dane = b""
            termin = max(self.petla.time(), najwczesniej) + self.obieg / 2
            if not dane:
                kolejka.put_nowait((termin, None))
                break
            if do_uslugi:
                self.bajty_do_uslugi += len(dane)
            else:
                self.bajty_od_uslugi += len(dane)
            kolejka.put_nowait((termin, dane))
        await zadanie
