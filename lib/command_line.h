// A command line read against a table of its options, and the option list of
// --help written from the same table, so that what a program takes and what
// it says it takes cannot drift apart.
//
// Options come as --name, --name=value, --name value, -x and -x value. A
// value is always the next argument when not given after '=', even one that
// starts with '-' (-o - is standard output). Short options are not bundled.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commandline {

// One use of an option, as its handler sees it.
struct Use {
    std::string option; // as written: "-j" or "--jobs"
    std::string value;  // empty for an option that takes none
};

// Takes one use of its option: "" when it is taken, else the whole message
// saying why not.
using Handler = std::function<std::string(const Use&)>;

struct Option {
    std::string_view name = {};   // the long form with its dashes, "--frames"; may be empty
    std::string_view letter = {}; // the short form, "-C"; may be empty
    std::string_view value = {};  // the value's name in the usage, "DIR"; empty: takes none
    std::string_view help = {};   // one line; usage() wraps it
    Handler handle = {};
};

// A handler that sets `flag`.
Handler sets(bool& flag);

struct Problem {
    enum Kind {
        UnknownOption, // also an operand where the command takes none
        MissingValue,  // the option came last
        UnwantedValue, // --name=value of an option that takes none
        Refused,       // by the option's handler
    };
    Kind kind;
    std::string argument; // the argument as given: "--fit=stretch", "stray"
    std::string option;   // the option as written, without "=value"
    std::string message;  // Refused: the handler's message
};

// The words of a program with none of its own: "unknown option 'ARGUMENT'",
// "OPTION needs a value", "OPTION takes no value", or the handler's message.
std::string describe(const Problem& problem);

// Reads `args` (without the program's name) in order, handing every use of
// an option to its handler, and stops at the first problem. Operands (an
// argument not starting with '-', "-" itself, and every argument after "--")
// go into `operands`; without it, a command takes no operands and each, "--"
// too, is an unknown option.
std::optional<Problem> parse(std::span<const Option> table, std::span<const std::string> args,
                             std::vector<std::string>* operands = nullptr);

// The option list: each option on lines of its own, "  -o, --output FILE",
// then its help in one column for all, wrapped to lines of at most `width`
// characters. A name too wide for the column has its help on the next line.
std::string usage(std::span<const Option> table, std::size_t width = 79);

} // namespace commandline
