// Diagnostics: one line that tells a user why something failed, handed to
// the host of the current machine, which prints it (the hosts in host/) or
// keeps it (tests). The platform uses it for what its services cannot say
// through a DOS error code (a module the sound card cannot take), and the
// program for the one fault it has no screen for: a photo file cut short.
// With no machine there is no host, and the line goes nowhere.
#pragma once

namespace platform {

[[gnu::format(printf, 1, 2)]] void diagnostic(const char* format, ...);

} // namespace platform
