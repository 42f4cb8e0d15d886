#pragma once

#include "Core/Clock.h"

#include <QDateTime>

#include <chrono>

namespace quillmoor::test {

// A clock that stands still until a test moves it.
class TestClock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const { return m_now; }
    void set(const QDateTime& instant) { m_now = instant.toUTC(); }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

    // A Clock that reads this one; the TestClock must outlive it.
    Clock clock() const
    {
        return [this] { return m_now; };
    }

private:
    QDateTime m_now;
};

} // namespace quillmoor::test
