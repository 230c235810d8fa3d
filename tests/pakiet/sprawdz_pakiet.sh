#!/usr/bin/env bash
# Buduje pakiet Debiana i sprawdza go: lista plików, zależności, zelvano.desktop (desktop-file-validate),
# opis AppStream (appstreamcli validate --no-net) i lintian bez błędów.
# Użycie: sprawdz_pakiet.sh KATALOG_BUDOWANIA WERSJA
set -euo pipefail
budowanie="$1"
wersja="$2"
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
  "-rw-r--r-- root/root ./usr/share/metainfo/example.zelvano.zelvano.metainfo.xml"
  "-rw-r--r-- root/root ./usr/share/zelvano/ikona.ico"
  "-rw-r--r-- root/root ./usr/share/zelvano/noty.wav"
)
printf '%s\n' "${oczekiwane[@]}" | sort -k3 > "$tmp/oczekiwane"
diff -u "$tmp/oczekiwane" "$tmp/pliki" || zle "lista plików pakietu"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' | grep . && zle "katalogi bez praw 0755"

# Zależności: biblioteki z shlibdeps i pakiety potrzebne w czasie działania.
zaleznosci="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $zaleznosci"
for p in libqt6widgets6 libpulse0 libcurl4 libsqlite3-0 libxcb1 libc6 ca-certificates \
         fonts-liberation2 fonts-noto-color-emoji; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$zaleznosci" || zle "brak zależności $p"
done

dpkg-deb -x "$deb" "$tmp/korzen"
desktop-file-validate "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "desktop-file-validate"
grep -qx "Exec=zelvano" "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "Exec= nie wskazuje uruchamiacza"
grep -qx "StartupWMClass=zelvano" "$tmp/korzen/usr/share/applications/zelvano.desktop" || zle "StartupWMClass"
appstreamcli validate --no-net "$tmp/korzen/usr/share/metainfo/"*.metainfo.xml || zle "appstreamcli validate"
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

lintian --no-tag-display-limit "$deb" > "$tmp/lintian" 2>&1 || true
cat "$tmp/lintian"
grep -q '^E:' "$tmp/lintian" && zle "lintian zgłasza błędy"

if [ "$bledy" -ne 0 ]; then
  echo "$bledy błędów"
  exit 1
fi
echo "pakiet $deb w porządku"
