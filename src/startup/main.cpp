/*
 * Passes the process's arguments to ProgramMain and returns its status as the exit code.
 */
#include "startup/program_main.h"

int main(int argc, char** argv) {
    return kavrun::ProgramMain(argc, argv);
}
