#pragma once

#include "Core/AppLanguage.h"

#include <gtest/gtest.h>

namespace quillmoor::test {

// A fixture for tests that switch the interface language: English is back after each of them.
class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { AppLanguage::choose({ QStringLiteral("en") }); }
};

} // namespace quillmoor::test
