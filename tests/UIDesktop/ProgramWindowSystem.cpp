#include "LiveDependencies.h"

#include <gtest/gtest.h>

namespace {

// The suite's windows are treated as the program's: with the window system it installs at start.
class ProgramWindowSystem : public ::testing::Environment {
    void SetUp() override { quillmoor::WindowSystem::install(quillmoor::LiveDependencies::windowSystem()); }
    void TearDown() override { quillmoor::WindowSystem::install(nullptr); }
};

const ::testing::Environment* const programWindowSystem = ::testing::AddGlobalTestEnvironment(new ProgramWindowSystem);

} // namespace
