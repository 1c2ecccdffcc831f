/*
 * Hands the command line to montavo::run and exits 0 once it returns.
 */
#include "app.h"

int main(int argc, char** argv) {
    montavo::run(argc, argv);
    return 0;
}
