#!/usr/bin/env bash
# Instaluje brakujące pakiety, buduje program i uruchamia wszystkie testy przez CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaluj_zaleznosci.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
