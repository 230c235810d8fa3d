#pragma once
// Lista rozwijana tylko do wybierania, która pokazuje też tekst spoza swoich wyborów (zapisana nazwa
// statusu, "NIEAKTYWNE") i oddaje go niezmieniony w currentText().
class QComboBox;

namespace lista_wyboru {

// Ustawia świeżą listę: edytowalna (tekst spoza wyborów ustawia setEditText, czyta currentText), z polem
// tylko do odczytu, bez dopisywania pozycji i bez podpowiedzi. Mysz działa jak na zwykłej liście tylko do
// odczytu: naciśnięcie w tekst rozwija wybory; przeciągnięcie do pozycji i puszczenie ją wybiera; pomijane
// jest tylko puszczenie (i ponowne naciśnięcie na liście, czyli podwójne kliknięcie) w czasie podwójnego
// kliknięcia od naciśnięcia, które rozwinęło listę, bez przesunięcia myszy; kliknięcie w listę, gdy jest
// rozwinięta, zwija ją; prawy przycisk nie pokazuje menu pola tekstu. Klawiatura też jak na zwykłej liście:
// Home i End wybierają pierwszą i ostatnią pozycję, strzałki i Page Up/Down poprzednią i następną, litery
// pozycję od tych liter, spacja rozwija listę; tak samo, gdy lista pokazuje tekst spoza wyborów. Nic nie
// zwraca, nie zawodzi.
void tylko_do_wyboru(QComboBox* lista);

}  // namespace lista_wyboru
