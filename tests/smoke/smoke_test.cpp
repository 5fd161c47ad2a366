#include "data/data.h"
#include <gtest/gtest.h>
TEST(Smoke, PhotoListsEndInSentinel) {
    EXPECT_EQ(data::PhotoLists[89], 0xFF);
}
