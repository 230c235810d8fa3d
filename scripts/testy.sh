#!/usr/bin/env bash
# Instaluje brakujące pakiety, buduje program i uruchamia wszystkie testy przez CTest, potem fuzzing w budowaniu clang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instaluj_zaleznosci.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"

# Fuzzing licznika i listy statusów: osobny katalog budowania z clang (libFuzzer, ASan, UBSan).
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZELVANO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j"$(nproc)"
