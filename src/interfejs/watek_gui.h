#pragma once
// Przekazanie wywołania na widżetach do wątku GUI.
#include <functional>
#include <optional>
#include <type_traits>

namespace watek_gui {

// true, gdy wołający wątek jest wątkiem GUI (tym, na którym żyje QCoreApplication); false na każdym innym
// i wtedy, gdy aplikacji nie ma (przed jej utworzeniem i po zniszczeniu). Woła się z każdego wątku.
bool na_watku_gui();

// Wykonuje funkcję na wątku GUI i czeka na jej koniec. Na samym wątku GUI wykonuje ją od razu.
void wykonaj(const std::function<void()>& funkcja);

// Jak wykonaj, ale oddaje wynik funkcji.
template <class F>
auto wykonaj_z_wynikiem(F funkcja) -> std::invoke_result_t<F> {
    std::optional<std::invoke_result_t<F>> wynik;
    wykonaj([&] { wynik.emplace(funkcja()); });
    return std::move(*wynik);
}

// Zleca funkcję wątkowi GUI i nie czeka (także gdy żadne okno jeszcze nie istnieje).
void wyslij(std::function<void()> funkcja);

}  // namespace watek_gui
