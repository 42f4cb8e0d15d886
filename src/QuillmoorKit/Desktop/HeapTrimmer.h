#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quillmoor {

// Hands the heap's free pages back to the system a moment after a burst of work, such as a refresh
// that read and merged thousands of entries. glibc keeps what is freed for reuse, and after such a
// burst that is megabytes the app would otherwise hold for as long as it sits in the tray.
//
// The trim runs on a thread of its own: after a large refresh it spends tens of milliseconds, nearly
// all of them in the kernel unmapping pages, which on the event loop's thread is a lost frame.
class HeapTrimmer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDelay { 1000 };

    // glibc's malloc_trim over every arena.
    static void releaseFreeHeap();

    // `trim` is called on the trimming thread, never on the caller's.
    explicit HeapTrimmer(std::chrono::milliseconds delay = defaultDelay,
        std::function<void()> trim = &HeapTrimmer::releaseFreeHeap, QObject* parent = nullptr);
    // Waits for a trim under way.
    ~HeapTrimmer() override;

    // Trims once `delay` has passed without another request, so a burst is trimmed once, at its end.
    void request();

Q_SIGNALS:
    // A trim has ended, on the trimmer's thread.
    void trimmed();

private:
    void startTrim();
    void trimEnded();

    QTimer m_timer;
    std::function<void()> m_trim;
    std::thread m_worker;
    std::atomic<bool> m_trimming = false;
};

} // namespace quillmoor
