#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quillmoor {

// Hands the heap's free pages back to the system a moment after a burst of work, such as a refresh
// that read and merged thousands of entries. glibc keeps what is freed for reuse, and after such a
// burst that is megabytes the app would otherwise hold for as long as it sits in the tray.
class HeapTrimmer : public QObject {
public:
    static constexpr std::chrono::milliseconds defaultDelay { 1000 };

    // glibc's malloc_trim over every arena.
    static void releaseFreeHeap();

    explicit HeapTrimmer(std::chrono::milliseconds delay = defaultDelay,
        std::function<void()> trim = &HeapTrimmer::releaseFreeHeap, QObject* parent = nullptr);

    // Trims once `delay` has passed without another request, so a burst is trimmed once, at its end.
    void request();

private:
    QTimer m_timer;
};

} // namespace quillmoor
