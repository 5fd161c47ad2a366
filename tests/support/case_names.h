// Readable names for the cases of parameterised tests. Each case type holds
// a `name`: caseName makes it the last part of the test's name (so ctest and
// --gtest_filter show ".../MenuOut" rather than ".../2"), and a case type's
// PrintTo (one line, `*os << c.name;`) makes failure lines show it instead of
// the case's bytes.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace test {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
inline constexpr CaseName caseName{};

} // namespace test
