#include "Desktop/HeapTrimmer.h"
#include "support/ResidentMemory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// A burst like a large refresh: many small blocks, freed again, under one that stays (as the merged
// entries stay), so that the heap cannot simply shrink from its top.
void burstUnderALiveBlock(std::vector<void*>& kept)
{
    constexpr std::size_t blockSize = 400;
    constexpr std::size_t blocks = (48u << 20) / blockSize;
    std::vector<void*> burst;
    burst.reserve(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        burst.push_back(std::malloc(blockSize));
        std::memset(burst.back(), int(i), blockSize);
    }
    kept.push_back(std::malloc(blockSize));
    std::memset(kept.back(), 1, blockSize);
    for (void* block : burst)
        std::free(block);
}

} // namespace

TEST(HeapTrimmerTest, TheFreedHeapOfABurstIsHandedBackAfterTheDelay)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine and ignores malloc_trim";
#endif
    std::vector<void*> kept;
    burstUnderALiveBlock(kept);
    const qint64 afterBurst = test::residentBytes();

    HeapTrimmer trimmer(20ms);
    trimmer.request();
    test::pump(200ms);

    EXPECT_LT(test::residentBytes(), afterBurst - (32 << 20)) << "resident after the burst: " << afterBurst;
    for (void* block : kept)
        std::free(block);
}
