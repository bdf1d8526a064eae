/*
 * Hands the command line to RunApp and returns its result as the process's exit code.
 */
#include "App.h"

int main(int argc, char** argv) {
    return cf::RunApp(argc, argv);
}
