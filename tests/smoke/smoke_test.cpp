#include <gtest/gtest.h>
#include "data/tables.h"
TEST(Smoke, PhotoListsEndInSentinel) { EXPECT_EQ(data::PhotoLists[89], 0xFF); }
