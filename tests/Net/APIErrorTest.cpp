#include "Net/APIError.h"

#include <gtest/gtest.h>

using namespace quillmoor;

TEST(APIError, Placeholder) { EXPECT_EQ(APIError::offline().status(), 0); }
