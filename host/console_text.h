// What the program prints through DOS is code page 437; the terminal speaks
// UTF-8. The box and block characters of the credits must survive the trip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class Cp437ToUtf8 {
  public:
    // Converts a piece of console output. DOS line ends (CR LF) become LF; a
    // CR at the end of one piece is held until the next shows what follows.
    // Nothing below 20h but a line end reaches the terminal.
    std::string convert(const uint8_t* text, size_t count);
    // What is still held back (a lone CR at the very end).
    std::string flush();

  private:
    bool pendingCr_ = false;
    int column_ = 0; // on the line, for a tab
};

} // namespace host
