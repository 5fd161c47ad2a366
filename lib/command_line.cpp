#include "lib/command_line.h"

#include <algorithm>

namespace commandline {
namespace {

constexpr std::size_t Indent = 2;
constexpr std::size_t Gap = 2;
// Past this, a name would squeeze every option's help into a narrow column.
constexpr std::size_t WidestNameColumn = 24;

bool isOperand(const std::string& arg) {
    return arg.empty() || arg[0] != '-' || arg == "-";
}

const Option* find(std::span<const Option> table, std::string_view written) {
    for (const Option& option : table)
        if (written == option.name || written == option.letter) return &option;
    return nullptr;
}

std::string namesOf(const Option& option) {
    std::string names(option.letter);
    if (!option.letter.empty() && !option.name.empty()) names += ", ";
    names += option.name;
    if (!option.value.empty()) names.append(" ").append(option.value);
    return names;
}

// `text` wrapped at spaces into lines of at most `width`, every one after
// the first starting at `column`; the first goes on from `used`.
void appendWrapped(std::string& out, std::string_view text, std::size_t used, std::size_t column,
                   std::size_t width) {
    bool lineHasWord = false;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (word.empty()) continue;
        if (lineHasWord && used + 1 + word.size() > width) {
            out.append("\n").append(column, ' ');
            used = column;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += ' ';
            ++used;
        }
        out += word;
        used += word.size();
        lineHasWord = true;
    }
    out += '\n';
}

} // namespace

Handler sets(bool& flag) {
    return [&flag](const Use&) {
        flag = true;
        return std::string();
    };
}

std::string describe(const Problem& problem) {
    switch (problem.kind) {
    case Problem::UnknownOption:
        return "unknown option '" + problem.argument + "'";
    case Problem::MissingValue:
        return problem.option + " needs a value";
    case Problem::UnwantedValue:
        return problem.option + " takes no value";
    case Problem::Refused:
        break;
    }
    return problem.message;
}

std::optional<Problem> parse(std::span<const Option> table, std::span<const std::string> args,
                             std::vector<std::string>* operands) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (operands && (optionsEnded || isOperand(arg))) {
            operands->push_back(arg);
            continue;
        }
        if (operands && arg == "--") {
            optionsEnded = true;
            continue;
        }
        Use use{arg, ""};
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--"))
            if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
                inlineValue = arg.substr(equals + 1);
                use.option.resize(equals);
            }
        const Option* option = isOperand(arg) ? nullptr : find(table, use.option);
        if (!option) return Problem{Problem::UnknownOption, arg, use.option, ""};
        if (option->value.empty()) {
            if (inlineValue) return Problem{Problem::UnwantedValue, arg, use.option, ""};
        } else if (inlineValue) {
            use.value = *inlineValue;
        } else if (i + 1 < args.size()) {
            use.value = args[++i];
        } else {
            return Problem{Problem::MissingValue, arg, use.option, ""};
        }
        if (std::string refusal = option->handle(use); !refusal.empty())
            return Problem{Problem::Refused, arg, use.option, std::move(refusal)};
    }
    return std::nullopt;
}

std::string usage(std::span<const Option> table, std::size_t width) {
    std::size_t widest = 0;
    for (const Option& option : table)
        widest = std::max(widest, namesOf(option).size());
    const std::size_t column = Indent + std::min(widest, WidestNameColumn) + Gap;
    std::string out;
    for (const Option& option : table) {
        const std::string names = namesOf(option);
        out.append(Indent, ' ').append(names);
        std::size_t used = Indent + names.size();
        if (option.help.empty()) {
            out += '\n';
            continue;
        }
        if (used + Gap > column) {
            out += '\n';
            used = 0;
        }
        out.append(column - used, ' ');
        appendWrapped(out, option.help, column, column, width);
    }
    return out;
}

} // namespace commandline
