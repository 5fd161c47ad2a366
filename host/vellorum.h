// The whole command line: parse the options, then run the program in the
// window host or the headless host. main() is a call of runVellorum; tests
// call it with a program of their own.
#pragma once
#include "host/host_common.h"

#include <string>
#include <vector>

namespace host {

// args[0] is the program name. Returns the exit status.
int runVellorum(const std::vector<std::string>& args, const ProgramEntryPoints& program);
int runVellorum(int argc, char** argv, const ProgramEntryPoints& program);

} // namespace host
