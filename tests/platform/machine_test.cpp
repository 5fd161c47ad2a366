#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/dos.h"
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

} // namespace
