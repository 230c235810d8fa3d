#pragma once
// Miejsce na zastępstwo dla testów: funkcja (albo wartość) podstawiana w miejsce prawdziwej, jedna na
// jednostkę (ujście dziennika, uśpienie, odtwarzacz dźwięku, pokazywanie powiadomień, punkt końcowy usługi).
// Ustawiana i kopiowana pod blokadą, używana poza nią: zastępca może wołać tę samą jednostkę, a zmiana
// w trakcie wywołania nie niszczy kopii, której ktoś właśnie używa.
#include <memory>
#include <mutex>
#include <utility>

namespace zastepstwo {

template <typename T>
struct Miejsce {
    std::mutex blokada;
    std::shared_ptr<const T> zastepca;
};

// Nic: przywraca prawdziwe.
template <typename T>
void ustaw(Miejsce<T>& miejsce, std::shared_ptr<const T> zastepca) {
    std::lock_guard<std::mutex> lock(miejsce.blokada);
    miejsce.zastepca = std::move(zastepca);
}

// Pusta funkcja przywraca prawdziwe.
template <typename F>
void ustaw_funkcje(Miejsce<F>& miejsce, F funkcja) {
    ustaw(miejsce, funkcja ? std::make_shared<const F>(std::move(funkcja)) : nullptr);
}

// Kopia zastępcy na czas jednego użycia; nic, gdy działa prawdziwe.
template <typename T>
std::shared_ptr<const T> obecny(Miejsce<T>& miejsce) {
    std::lock_guard<std::mutex> lock(miejsce.blokada);
    return miejsce.zastepca;
}

}  // namespace zastepstwo
