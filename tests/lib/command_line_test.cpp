// The option table: what the parser hands each handler, the problems it
// stops at, and the option list it writes for --help.
#include "lib/command_line.h"

#include <gtest/gtest.h>

namespace {

using commandline::Option;
using commandline::Use;

// A table whose handlers write down each use as "OPTION=VALUE;", or
// "OPTION;" for a switch.
struct Logged {
    std::string log;
    bool flag = false;

    commandline::Handler note() {
        return [this](const Use& use) {
            log += use.option + (use.value.empty() ? "" : "=" + use.value) + ";";
            return std::string();
        };
    }
    std::vector<Option> table() {
        return {
            {.name = "--keys", .letter = "-k", .value = "TOKENS", .handle = note()},
            {.name = "--flag", .letter = "-f", .handle = note()},
            {.name = "--quiet", .handle = commandline::sets(flag)},
            {.letter = "-C", .value = "DIR", .handle = note()},
            {.name = "--refuse",
             .value = "WORD",
             .handle =
                 [](const Use& use) {
                     return use.value == "no" ? "refused " + use.value : std::string();
                 }},
        };
    }
};

TEST(CommandLine, ParsesEachFormAndStopsAtTheFirstProblem) {
    const struct {
        std::vector<std::string> args;
        bool operands;       // the command takes operands
        const char* log;     // the uses handled, in order
        const char* taken;   // the operands, joined with '|'
        const char* problem; // as describe() words it; "" for none
    } cases[] = {
        {{"--keys", "a b", "-k", "c"}, false, "--keys=a b;-k=c;", "", ""},
        {{"--keys=x=y"}, false, "--keys=x=y;", "", ""},
        {{"--keys="}, false, "--keys;", "", ""}, // an empty value is the handler's to judge
        {{"-k", "-x", "--keys", "--flag"}, false, "-k=-x;--keys=--flag;", "", ""},
        {{"--flag", "-f", "-C", "/"}, false, "--flag;-f;-C=/;", "", ""},
        {{"--flag=yes"}, false, "", "", "--flag takes no value"},
        {{"--flag", "-k"}, false, "--flag;", "", "-k needs a value"},
        {{"--keys"}, false, "", "", "--keys needs a value"},
        {{"--nope=1"}, false, "", "", "unknown option '--nope=1'"},
        {{"--fla"}, false, "", "", "unknown option '--fla'"},  // no abbreviations
        {{"-k=1"}, false, "", "", "unknown option '-k=1'"},    // '=' is for long forms
        {{"-fk", "x"}, false, "", "", "unknown option '-fk'"}, // nor bundles
        {{"-C/"}, false, "", "", "unknown option '-C/'"},
        {{"--refuse", "no", "--flag"}, false, "", "", "refused no"},
        {{"--refuse", "yes", "--flag"}, false, "--flag;", "", ""},
        // Without operands, each is an unknown option, "" (no name) and "--" too.
        {{"--flag", "stray"}, false, "--flag;", "", "unknown option 'stray'"},
        {{""}, false, "", "", "unknown option ''"},
        {{"-"}, false, "", "", "unknown option '-'"},
        {{"--"}, false, "", "", "unknown option '--'"},
        {{"a", "--flag", "-", "", "b"}, true, "--flag;", "a|-||b", ""},
        {{"a", "--", "--flag", "-k", "--"}, true, "", "a|--flag|-k|--", ""},
        {{"-k", "--", "b"}, true, "-k=--;", "b", ""}, // a value, not the end of the options
        {{"a", "--nope", "b"}, true, "", "a", "unknown option '--nope'"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        Logged logged;
        std::vector<std::string> operands;
        const auto problem =
            commandline::parse(logged.table(), c.args, c.operands ? &operands : nullptr);
        EXPECT_EQ(problem ? commandline::describe(*problem) : "", c.problem);
        EXPECT_EQ(logged.log, c.log);
        std::string taken;
        for (size_t i = 0; i < operands.size(); ++i)
            taken += (i ? "|" : "") + operands[i];
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(CommandLine, ProblemsKeepTheArgumentAndTheOptionApart) {
    Logged logged;
    const std::vector<std::string> args = {"--quiet", "--flag=on"};
    const auto problem = commandline::parse(logged.table(), args);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(logged.flag);
    EXPECT_EQ(problem->kind, commandline::Problem::UnwantedValue);
    EXPECT_EQ(problem->argument, "--flag=on");
    EXPECT_EQ(problem->option, "--flag");
}

TEST(CommandLine, UsageListsTheTableInOneWrappedColumn) {
    const Option table[] = {
        {.name = "--output",
         .letter = "-o",
         .value = "FILE",
         .help = "where the result goes, replacing any file of that name"},
        {.letter = "-C", .value = "DIR", .help = "run in DIR"},
        {.name = "--flag"},
    };
    EXPECT_EQ(commandline::usage(table, 40), "  -o, --output FILE  where the result\n"
                                             "                     goes, replacing any\n"
                                             "                     file of that name\n"
                                             "  -C DIR             run in DIR\n"
                                             "  --flag\n");

    // A name too wide for the column gets its help on the next line, and
    // does not push the column out for the others.
    const Option wide[] = {
        {.name = "--a-rather-long-option", .value = "NAME", .help = "named below"},
        {.letter = "-q", .help = "quiet"},
    };
    EXPECT_EQ(commandline::usage(wide), "  --a-rather-long-option NAME\n"
                                        "                            named below\n"
                                        "  -q                        quiet\n");
}

} // namespace
