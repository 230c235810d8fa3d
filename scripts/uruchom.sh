#!/usr/bin/env bash
# Instaluje brakujące pakiety, buduje program i uruchamia pulpit w katalogu repozytorium
# (tam są data/ i plik ustawień zelvano.db).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaluj_zaleznosci.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target zelvano
exec ./build/zelvano
