#include "data/builtin.h"
#include <gtest/gtest.h>
TEST(Smoke, PhotoListsEndInSentinel) {
    EXPECT_EQ(data::builtin::PhotoLists[89], 0xFF);
}
