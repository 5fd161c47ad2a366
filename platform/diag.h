// Diagnostics of the stand-in PC: one line on the host's standard error,
// prefixed "vellorum: ". The program itself never logs; this is how the
// platform tells a user why something failed.
#pragma once

namespace platform {

[[gnu::format(printf, 1, 2)]] void diagnostic(const char* format, ...);

} // namespace platform
