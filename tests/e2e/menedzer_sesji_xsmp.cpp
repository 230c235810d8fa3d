// Zastępca menedżera sesji X11 (XSMP przez libSM i libICE z Debiana) dla testów końca z sesją: jak
// gnome-session przy wylogowaniu. Na standardowe wyjście, linia po linii: "SESSION_MANAGER=..." (adres dla
// klientów), "zarejestrowany", każda własność, którą klient ustawia ("RestartCommand zelvano",
// "RestartStyleHint 3"...), "zapisane" po SaveYourselfDone i "rozlaczony" po zamknięciu połączenia przez
// klienta. SIGUSR1 zaczyna wylogowanie: SaveYourself (zapis globalny, koniec sesji) do każdego klienta,
// a po jego SaveYourselfDone polecenie Die. Kończy się po rozłączeniu ostatniego klienta albo po SIGTERM.
// Klienci łączą się bez uwierzytelnienia (sprawdzenie przez host zawsze przyjmuje).
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t wylogowanie = 0;
std::vector<SmsConn> klienci;
std::vector<IceConn> polaczenia;
bool byl_klient = false;

void linia(const std::string& tekst) {
    std::printf("%s\n", tekst.c_str());
    std::fflush(stdout);
}

Bool zawsze(char*) {
    return True;
}

Status rejestracja(SmsConn sms, SmPointer, char* poprzedni) {
    std::free(poprzedni);
    char* id = SmsGenerateClientID(sms);
    const Status wynik = SmsRegisterClientReply(sms, id);
    std::free(id);
    linia("zarejestrowany");
    return wynik;
}

void prosba_o_rozmowe(SmsConn sms, SmPointer, int) {
    SmsInteract(sms);
}

void koniec_rozmowy(SmsConn, SmPointer, Bool) {}

void prosba_o_zapis(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void faza_druga(SmsConn sms, SmPointer) {
    SmsSaveYourselfPhase2(sms);
}

void zapisane(SmsConn sms, SmPointer, Bool) {
    linia("zapisane");
    SmsDie(sms);
}

void rozlaczenie(SmsConn sms, SmPointer, int ile, char** powody) {
    SmFreeReasons(ile, powody);
    IceConn ice = SmsGetIceConnection(sms);
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    for (size_t i = 0; i < klienci.size(); ++i) {
        if (klienci[i] == sms) {
            klienci.erase(klienci.begin() + static_cast<long>(i));
        }
    }
    for (size_t i = 0; i < polaczenia.size(); ++i) {
        if (polaczenia[i] == ice) {
            polaczenia.erase(polaczenia.begin() + static_cast<long>(i));
        }
    }
    linia("rozlaczony");
}

void wlasnosci(SmsConn, SmPointer, int ile, SmProp** lista) {
    for (int i = 0; i < ile; ++i) {
        SmProp* w = lista[i];
        std::string tekst = w->name;
        for (int j = 0; j < w->num_vals; ++j) {
            const SmPropValue& v = w->vals[j];
            // CARD8 jako pierwszy bajt wartości (Qt podaje wskazówkę wznowienia w 4 bajtach).
            if (std::string(w->type) == SmCARD8 && v.length >= 1) {
                tekst += " " + std::to_string(*static_cast<unsigned char*>(v.value));
            } else {
                tekst += " " + std::string(static_cast<char*>(v.value), static_cast<size_t>(v.length));
            }
        }
        linia(tekst);
        SmFreeProperty(w);
    }
    std::free(lista);
}

void usuniecie_wlasnosci(SmsConn, SmPointer, int ile, char** nazwy) {
    for (int i = 0; i < ile; ++i) {
        std::free(nazwy[i]);
    }
    std::free(nazwy);
}

void pytanie_o_wlasnosci(SmsConn sms, SmPointer) {
    SmsReturnProperties(sms, 0, nullptr);
}

Status nowy_klient(SmsConn sms, SmPointer, unsigned long* maska, SmsCallbacks* obsluga, char**) {
    *maska = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
             SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
             SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
             SmsGetPropertiesProcMask;
    obsluga->register_client.callback = rejestracja;
    obsluga->interact_request.callback = prosba_o_rozmowe;
    obsluga->interact_done.callback = koniec_rozmowy;
    obsluga->save_yourself_request.callback = prosba_o_zapis;
    obsluga->save_yourself_phase2_request.callback = faza_druga;
    obsluga->save_yourself_done.callback = zapisane;
    obsluga->close_connection.callback = rozlaczenie;
    obsluga->set_properties.callback = wlasnosci;
    obsluga->delete_properties.callback = usuniecie_wlasnosci;
    obsluga->get_properties.callback = pytanie_o_wlasnosci;
    klienci.push_back(sms);
    byl_klient = true;
    return 1;
}

}  // namespace

int main() {
    std::signal(SIGUSR1, [](int) { wylogowanie = 1; });
    // Zerwane połączenie (klient kończy się zaraz po Die) to zwykły koniec klienta; domyślna obsługa
    // błędu wejścia-wyjścia ICE kończyłaby cały proces.
    IceSetIOErrorHandler([](IceConn) {});
    std::signal(SIGPIPE, SIG_IGN);
    char blad[256] = "";
    if (!SmsInitialize("zelvano-testy", "1.0", nowy_klient, nullptr, zawsze, sizeof blad, blad)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", blad);
        return 1;
    }
    int ile_nasluchow = 0;
    IceListenObj* nasluchy = nullptr;
    if (!IceListenForConnections(&ile_nasluchow, &nasluchy, sizeof blad, blad) || ile_nasluchow == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", blad);
        return 1;
    }
    for (int i = 0; i < ile_nasluchow; ++i) {
        IceSetHostBasedAuthProc(nasluchy[i], zawsze);
    }
    char* adres = IceComposeNetworkIdList(ile_nasluchow, nasluchy);
    linia(std::string("SESSION_MANAGER=") + adres);
    std::free(adres);

    for (;;) {
        if (wylogowanie) {
            wylogowanie = 0;
            for (SmsConn sms : klienci) {
                SmsSaveYourself(sms, SmSaveGlobal, True, SmInteractStyleAny, False);
            }
        }
        std::vector<pollfd> fd;
        for (int i = 0; i < ile_nasluchow; ++i) {
            fd.push_back({IceGetListenConnectionNumber(nasluchy[i]), POLLIN, 0});
        }
        // Połączenia w tym poll, po kolei za nasłuchami: przyjęte niżej w tym obiegu nie mają jeszcze
        // swojego miejsca w fd.
        const std::vector<IceConn> gotowe = polaczenia;
        for (IceConn ice : gotowe) {
            fd.push_back({IceConnectionNumber(ice), POLLIN, 0});
        }
        if (::poll(fd.data(), fd.size(), 100) <= 0) {
            continue;
        }
        for (int i = 0; i < ile_nasluchow; ++i) {
            if (!(fd[static_cast<size_t>(i)].revents & POLLIN)) {
                continue;
            }
            IceAcceptStatus stan;
            IceConn ice = IceAcceptConnection(nasluchy[i], &stan);
            if (!ice) {
                continue;
            }
            IceConnectStatus polaczenie;
            while ((polaczenie = IceConnectionStatus(ice)) == IceConnectPending) {
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                    break;
                }
            }
            if (polaczenie == IceConnectAccepted) {
                polaczenia.push_back(ice);
            } else {
                IceCloseConnection(ice);
            }
        }
        for (size_t i = 0; i < gotowe.size(); ++i) {
            if (fd[static_cast<size_t>(ile_nasluchow) + i].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (IceProcessMessages(gotowe[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                    // Klient zerwał połączenie bez zamknięcia: jego stan XSMP zwalniany jak przy zamknięciu.
                    for (size_t k = 0; k < klienci.size(); ++k) {
                        if (SmsGetIceConnection(klienci[k]) == gotowe[i]) {
                            SmsCleanUp(klienci[k]);
                            klienci.erase(klienci.begin() + static_cast<long>(k));
                            break;
                        }
                    }
                    for (size_t k = 0; k < polaczenia.size(); ++k) {
                        if (polaczenia[k] == gotowe[i]) {
                            polaczenia.erase(polaczenia.begin() + static_cast<long>(k));
                            linia("rozlaczony");
                        }
                    }
                    IceSetShutdownNegotiation(gotowe[i], False);
                    IceCloseConnection(gotowe[i]);
                }
            }
        }
        if (byl_klient && polaczenia.empty()) {
            IceFreeListenObjs(ile_nasluchow, nasluchy);
            return 0;
        }
    }
}
