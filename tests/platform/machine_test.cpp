#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "support/test_host.h"

namespace {

TEST(Machine, TerminateCodeReachesTheHost) {
    test::TestHost host;
    platform::Machine machine(host);
    EXPECT_EQ(test::runProgram(machine, [] { dos::terminate(42); }), 42);
    EXPECT_EQ(test::runProgram(machine, [] {}), 0);
}

TEST(Machine, ScriptedKeysAreTypedWhenWantedAndTheRunEndsAfterThem) {
    test::TestHost host;
    platform::Machine machine(host);
    host.type({test::key::Down, test::key::Esc});
    static std::vector<uint16_t> got;
    got.clear();
    const int status = test::runProgram(machine, [] {
        for (;;)
            got.push_back(bios::waitKey());
    });
    EXPECT_EQ(status, test::TestHost::ScriptEnded);
    EXPECT_TRUE(host.scriptUsedUp);
    EXPECT_EQ(got, (std::vector<uint16_t>{test::key::Down, test::key::Esc}));
}

// Each run powers on afresh, loads, then enters: what the program's load
// sets is in place at its entry, whatever the run before it left.
TEST(Machine, EveryRunPowersOnThenLoadsThenEnters) {
    static std::vector<std::string> calls;
    calls.clear();
    static uint64_t frameAtLoad = 0;
    test::TestHost host;
    platform::Machine machine(host);
    platform::ProgramFunctions program(
        [] {
            frameAtLoad = platform::current().frame();
            calls.push_back("load");
        },
        [] {
            calls.push_back("entry");
            vga::waitRetraceStart();
            vga::waitRetraceStart();
        });
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(machine.run(program), 0);
        EXPECT_EQ(frameAtLoad, 0u) << "run " << run;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "entry", "load", "entry"}));
    platform::ProgramFunctions nothing(nullptr, nullptr);
    EXPECT_EQ(machine.run(nothing), 0);
}

// The hosts' way of keeping the last screen on show: the object's entry
// catches the program's exit, lets retraces go by, and passes the status on.
TEST(Machine, AnEntryMayLetTimeRunAfterTheProgramEnds) {
    class Linger final : public platform::Program {
      public:
        explicit Linger(platform::Machine& machine) : machine_(machine) {}
        void load() override {}
        void entry() override {
            try {
                dos::terminate(7);
            } catch (const platform::ProgramExit&) {
                endedAt = machine_.frame();
                for (int i = 0; i < 3; ++i)
                    machine_.runToNextRetrace();
                throw;
            }
        }
        uint64_t endedAt = 0;

      private:
        platform::Machine& machine_;
    };
    test::TestHost host;
    platform::Machine machine(host);
    Linger program(machine);
    EXPECT_EQ(machine.run(program), 7);
    EXPECT_EQ(machine.frame(), program.endedAt + 3);
    EXPECT_EQ(host.retraces, 3u);
}

} // namespace
