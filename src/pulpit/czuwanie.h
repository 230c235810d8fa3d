#pragma once
// Czuwanie: prośba do sesji, żeby z bezczynności nie wygaszała ekranu, nie blokowała go i nie usypiała
// komputera. Jedna umowa dla każdego systemu; część systemowa w osobnym pliku (czuwanie_linux.cpp: szyna
// sesji D-Bus; czuwanie_windows.cpp: prośba o zasilanie z wymaganym ekranem, przyjęta albo nie od razu,
// i okno na wierzchu bez wygaszacza ekranu). Tylko na wątku GUI.
#include <functional>

class QWidget;

namespace czuwanie {

// Prosi sesję o czuwanie w imieniu okna (nullptr: bez okna) i wraca od razu; odpowiedź przychodzi
// w pętli zdarzeń. Kolejne wywołanie, gdy prośba już trwa albo jest w drodze, nic nie robi. Gdy żadna
// usługa sesji jej nie przyjęła (nie ma szyny, usługi albo odpowiedzi w kilka sekund) albo sesja, która umie
// powiedzieć, co trzyma, nie trzyma przyjętej (portal GNOME odpowiada sukcesem, a menedżer sesji prośby
// nie ma), woła nie_wyszlo i nic nie trzyma; następne wywołanie próbuje od nowa. Nie zawodzi inaczej i nie
// pisze do dziennika.
void wstrzymaj(const QWidget* okno, std::function<void()> nie_wyszlo);

// Kończy prośbę: przyjętą zwalnia u usługi, która ją przyjęła (czeka na odpowiedź najwyżej chwilę), a tę
// w drodze zwolni, gdy tylko zostanie przyjęta. Bez prośby nic nie robi.
void zwolnij();

}  // namespace czuwanie
