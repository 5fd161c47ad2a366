// vellorum: the program in a window, or headless (see --help).
#include "host/vellorum.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    host::ProgramEntryPoints program;
    program.load = loadProgram;
    program.entry = programEntry;
    program.photoFile = programPhotoFile;
    program.imageBytes = programImageBytes;
    return host::runVellorum(argc, argv, program);
}
