#pragma once

#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>

namespace quillmoor::test {

// Calls of a fake that wait, in the order they came, until the test lets them go on. Each waits on
// the future hold() gives it, which finishes at its release.
class HeldCalls {
public:
    QFuture<void> hold()
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_held.push_back(promise);
        return promise->future();
    }

    qsizetype count() const { return qsizetype(m_held.size()); }

    // Lets the oldest held call go on; false when none is held.
    bool releaseNext()
    {
        if (m_held.empty())
            return false;
        const auto promise = m_held.front();
        m_held.pop_front();
        promise->finish();
        return true;
    }

    // Lets the held call at `index` (0 is the oldest) go on; false when there is none.
    bool releaseAt(qsizetype index)
    {
        if (index < 0 || index >= count())
            return false;
        const auto promise = m_held[size_t(index)];
        m_held.erase(m_held.begin() + index);
        promise->finish();
        return true;
    }

    void releaseAll()
    {
        while (releaseNext()) {
        }
    }

private:
    std::deque<std::shared_ptr<QPromise<void>>> m_held;
};

} // namespace quillmoor::test
