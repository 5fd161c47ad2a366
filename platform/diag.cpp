// Diagnostics go to the host of the current machine and nowhere else.
#include "platform/diag.h"

#include <cstdarg>
#include <cstdio>

#include "platform/machine.h"

namespace platform {

void diagnostic(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (Machine* machine = currentOrNull()) machine->host().onDiagnostic(line);
}

} // namespace platform
