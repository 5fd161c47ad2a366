// vellorum: the program in a window, or headless (see --help).
#include "host/vellorum.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    host::ProgramImage program;
    program.load = loadProgram;
    program.entry = programEntry;
    program.photoFile = "report.vlt";
    return host::runVellorum(argc, argv, program);
}
