#include "zelvano.h"

int main(int argc, char** argv) {
    (void)argc;
    // Program nie ma wiersza poleceń: Qt dostaje tylko nazwę programu.
    return zelvano::uruchom(argv[0]);
}
