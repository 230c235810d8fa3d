#!/usr/bin/env bash
# Buduje pakiet Debiana i sprawdza go: lista plików, zależności, Homepage:, zelvano.desktop
# (desktop-file-validate), opis AppStream (appstreamcli validate --no-net, języki, autor, ta sama strona),
# strony podręcznika (polska w pl/, bez dzielenia wyrazów), utwardzenie programów i lintian bez błędów,
# ostrzeżeń, znaczników utwardzenia i zbędnych sekcji.
# Użycie: sprawdz_pakiet.sh KATALOG_BUDOWANIA WERSJA ID_APPSTREAM
set -euo pipefail
budowanie="$1"
wersja="$2"
id_appstream="$3"
deb="$budowanie/zelvano_${wersja}_amd64.deb"

cmake --build "$budowanie" --target package >/dev/null
test -f "$deb" || { echo "brak $deb"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
bledy=0
zle() { echo "BŁĄD: $*"; bledy=$((bledy + 1)); }

# Lista plików (bez katalogów), z prawami i właścicielem.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort -k3 > "$tmp/pliki"
oczekiwane=(
  "-rwxr-xr-x root/root ./usr/bin/zelvano"
  "-rwxr-xr-x root/root ./usr/lib/zelvano/zelvano"
  "-rw-r--r-- root/root ./usr/share/applications/zelvano.desktop"
  "-rw-r--r-- root/root ./usr/share/doc/zelvano/changelog.gz"
  "-rw-r--r-- root/root ./usr/share/doc/zelvano/copyright"
)
for r in 128 16 24 256 32 48 64; do
  oczekiwane+=("-rw-r--r-- root/root ./usr/share/icons/hicolor/${r}x${r}/apps/zelvano.png")
done
oczekiwane+=(
  "-rw-r--r-- root/root ./usr/share/man/man1/zelvano.1.gz"
  "-rw-r--r-- root/root ./usr/share/man/pl/man1/zelvano.1.gz"
  "-rw-r--r-- root/root ./usr/share/metainfo/$id_appstream.metainfo.xml"
  "-rw-r--r-- root/root ./usr/share/zelvano/ikona.ico"
  "-rw-r--r-- root/root ./usr/share/zelvano/noty.wav"
)
printf '%s\n' "${oczekiwane[@]}" | sort -k3 > "$tmp/oczekiwane"
diff -u "$tmp/oczekiwane" "$tmp/pliki" || zle "lista plików pakietu"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' | grep . && zle "katalogi bez praw 0755"

# Zależności: biblioteki z shlibdeps i pakiety potrzebne w czasie działania.
zaleznosci="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $zaleznosci"
for p in libqt6widgets6 libqt6dbus6 libpulse0 libcurl4 libsqlite3-0 libxcb1 libc6 ca-certificates \
         fonts-liberation2 fonts-noto-color-emoji qt6-translations-l10n qt6-qpa-plugins; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$zaleznosci" || zle "brak zależności $p"
done

dpkg-deb -x "$deb" "$tmp/korzen"
desktop-file-validate "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "desktop-file-validate"
grep -qx "Exec=zelvano" "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "Exec= nie wskazuje uruchamiacza"
grep -qx "StartupWMClass=zelvano" "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "StartupWMClass"
metainfo="$tmp/korzen/usr/share/metainfo/$id_appstream.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || zle "appstreamcli validate"
# Opis AppStream: język interfejsu, autor i ta sama strona co Homepage: pakietu.
strona="$(dpkg-deb -f "$deb" Homepage)"
echo "Homepage: $strona"
python3 - "$metainfo" "$strona" <<'KONIEC' || zle "opis AppStream: języki, autor albo strona"
import sys
import xml.etree.ElementTree as ET
opis = ET.parse(sys.argv[1]).getroot()
bledy = []
if [l.text for l in opis.findall("languages/lang")] != ["pl"]:
    bledy.append("languages inne niż jeden pl")
if not (opis.findtext("developer_name") or "").strip():
    bledy.append("brak developer_name")
if not sys.argv[2] or opis.findtext("url[@type='homepage']") != sys.argv[2]:
    bledy.append("url homepage inny niż Homepage: pakietu")
for b in bledy:
    print(b)
sys.exit(1 if bledy else 0)
KONIEC
# Ikony w katalogach o swoich rozmiarach.
for r in 16 24 32 48 64 128 256; do
  file "$tmp/korzen/usr/share/icons/hicolor/${r}x${r}/apps/zelvano.png" | grep -q "PNG image data, $r x $r, 8-bit/color RGBA" \
    || zle "ikona ${r}x${r}"
done
# Ikony takie, jakie robi scripts/zrob_dane.py (w repozytorium nie ma ręcznie zmienionych).
python3 "$(dirname "$0")/../../scripts/zrob_dane.py" "$tmp/zrobione"
diff -r "$tmp/zrobione/pakiet/ikony" "$tmp/korzen/usr/share/icons/hicolor" || zle "ikony inne niż z zrob_dane.py"
# Te same pliki danych co w repozytorium.
for f in noty.wav ikona.ico; do
  cmp "$tmp/korzen/usr/share/zelvano/$f" "$(dirname "$0")/../../data/$f" || zle "data/$f"
done

# Strony podręcznika: polska pod pl/ (man -L pl; MANPATH, bo z -M man nie szuka katalogów języków),
# angielska w man1; żadna nie dzieli wyrazów ani ścieżek w terminalu od wąskiego do szerokiego.
man_korzen="$tmp/korzen/usr/share/man"
[ "$(MANPATH="$man_korzen" man -w -L pl zelvano 2>&1)" = "$man_korzen/pl/man1/zelvano.1.gz" ] || zle "man -L pl nie znajduje polskiej strony"
[ "$(MANPATH="$man_korzen" man -w -L C zelvano 2>&1)" = "$man_korzen/man1/zelvano.1.gz" ] || zle "man -L C nie znajduje angielskiej strony"
for strona_man in "$man_korzen/pl/man1/zelvano.1.gz" "$man_korzen/man1/zelvano.1.gz"; do
  [ -f "$strona_man" ] || { zle "brak $strona_man"; continue; }
  for szerokosc in 56 64 80 100; do
    LC_ALL=C.UTF-8 MANWIDTH=$szerokosc man --warnings -E UTF-8 -l "$strona_man" > "$tmp/strona" 2> "$tmp/ostrzezenia_man" \
      || zle "man $strona_man"
    grep -nE '(‐|[[:alnum:]]-)$' "$tmp/strona" && zle "wyrazy dzielone w $strona_man ($szerokosc kolumn)"
    [ -s "$tmp/ostrzezenia_man" ] && { cat "$tmp/ostrzezenia_man"; zle "ostrzeżenia man w $strona_man ($szerokosc kolumn)"; }
  done
done

# Utwardzenie obu programów: relokacje tylko do odczytu, wiązanie od razu, ochrona stosu, sprawdzane wersje
# funkcji libc; bez sekcji .comment i .note.
for program in usr/bin/zelvano usr/lib/zelvano/zelvano; do
  elf="$tmp/korzen/$program"
  readelf -lW "$elf" | grep GNU_RELRO >/dev/null || zle "$program bez relro"
  readelf -dW "$elf" | grep -E 'FLAGS.*(BIND_NOW|NOW)' >/dev/null || zle "$program bez wiązania od razu"
  readelf --dyn-syms -W "$elf" | grep ' __stack_chk_fail' >/dev/null || zle "$program bez ochrony stosu"
  readelf --dyn-syms -W "$elf" | grep -E ' __[a-z_]+_chk(@|$)' >/dev/null || zle "$program bez _FORTIFY_SOURCE"
  readelf -SW "$elf" | grep -E '\] \.(comment|note) ' >/dev/null && zle "$program z sekcją .comment albo .note"
done

lintian --display-info --pedantic --tag-display-limit 0 "$deb" > "$tmp/lintian" 2>&1 || true
cat "$tmp/lintian"
grep -q '^E:' "$tmp/lintian" && zle "lintian zgłasza błędy"
grep -q '^W:' "$tmp/lintian" && zle "lintian zgłasza ostrzeżenia"
grep -Eq '^.: zelvano: (hardening-|binary-has-unneeded-section)' "$tmp/lintian" && zle "lintian: utwardzenie albo zbędne sekcje"

if [ "$bledy" -ne 0 ]; then
  echo "$bledy błędów"
  exit 1
fi
echo "pakiet $deb w porządku"
