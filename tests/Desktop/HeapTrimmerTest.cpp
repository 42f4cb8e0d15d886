#include "Desktop/HeapTrimmer.h"
#include "support/ResidentMemory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// The trim spends tens of milliseconds in the kernel after a large refresh: on the event loop's
// thread, a lost frame. It runs on another thread while the loop goes on turning.
TEST(HeapTrimmerTest, TheTrimRunsAwayFromTheEventLoopWhichTurnsMeanwhile)
{
    std::atomic<bool> onLoopThread = true;
    std::atomic<bool> turned = false;
    std::atomic<bool> loopTurnedDuringTrim = false;
    HeapTrimmer trimmer(1ms, [&] {
        onLoopThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        // Holds the trim until the loop has turned, a while at most: on the loop's own thread it
        // would wait in vain.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!turned && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        loopTurnedDuringTrim = turned.load();
    });
    QSignalSpy trimmed(&trimmer, &HeapTrimmer::trimmed);
    trimmer.request();
    QTimer::singleShot(20ms, [&] { turned = true; });

    ASSERT_TRUE(trimmed.wait(10'000));
    EXPECT_FALSE(onLoopThread);
    EXPECT_TRUE(loopTurnedDuringTrim);
}

TEST(HeapTrimmerTest, ABurstThatEndsWhileATrimRunsIsTrimmedAfterIt)
{
    std::atomic<int> trims = 0;
    std::atomic<bool> release = false;
    HeapTrimmer trimmer(1ms, [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ++trims;
    });
    QSignalSpy trimmed(&trimmer, &HeapTrimmer::trimmed);
    trimmer.request();
    test::pump(20ms);
    trimmer.request(); // while the first runs
    test::pump(20ms);
    release = true;

    ASSERT_TRUE(test::waitUntil([&] { return trimmed.size() == 2; }));
    EXPECT_EQ(trims, 2);
}
