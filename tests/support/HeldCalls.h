#pragma once

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

namespace quillmoor::test {

// Calls of a fake that wait, in the order they came, until the test lets them go on. Each awaits
// what hold() gives it, which yields true when the call was let go on and false when it was ended
// unanswered. A released call goes on from the event loop, as an answer would.
//
// Calls never answered are ended at once, by endAll() when their fake goes and by endEverywhere()
// when the test ends (a call's coroutine frame may own the fake, so the fake alone would never go),
// so that they and every coroutine awaiting them finish with the test that started them instead
// of leaking or waking up in a later test. Once ended, a HeldCalls ends every new call at once.
class HeldCalls {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool released = false;

        void resume()
        {
            if (resumed || !handle)
                return;
            resumed = true;
            handle.resume();
        }
    };

public:
    class Hold {
    public:
        bool await_ready() const noexcept { return !m_waiter; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_waiter->handle = handle; }
        bool await_resume() const noexcept { return m_waiter && m_waiter->released; }

    private:
        friend class HeldCalls;
        explicit Hold(std::shared_ptr<Waiter> waiter)
            : m_waiter(std::move(waiter))
        {
        }

        std::shared_ptr<Waiter> m_waiter; // none: ended at once
    };

    HeldCalls() { live().push_back(this); }
    ~HeldCalls() { std::erase(live(), this); }
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    // Awaited at once by the call that is held.
    [[nodiscard]] Hold hold()
    {
        if (m_ended)
            return Hold(nullptr);
        auto waiter = std::make_shared<Waiter>();
        m_held.push_back(waiter);
        return Hold(std::move(waiter));
    }

    qsizetype count() const { return qsizetype(m_held.size()); }

    // Lets the oldest held call go on; false when none is held.
    bool releaseNext() { return releaseAt(0); }

    // Lets the held call at `index` (0 is the oldest) go on; false when there is none.
    bool releaseAt(qsizetype index)
    {
        if (index < 0 || index >= count())
            return false;
        std::shared_ptr<Waiter> waiter = m_held[size_t(index)];
        m_held.erase(m_held.begin() + index);
        waiter->released = true;
        m_released.push_back(waiter);
        // The context drops the queued resumption with this object; a call ended meanwhile is not resumed twice.
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, waiter] {
                std::erase(m_released, waiter);
                waiter->resume();
            },
            Qt::QueuedConnection);
        return true;
    }

    void releaseAll()
    {
        while (releaseNext()) { }
    }

    // Ends, here and now, every call that has not gone on yet, released or not, oldest first.
    void endAll() { resume(takeAll()); }

    // Ends the calls of every HeldCalls there is, for the end of a test.
    static void endEverywhere()
    {
        std::vector<std::shared_ptr<Waiter>> waiters;
        for (HeldCalls* calls : live()) {
            const std::vector<std::shared_ptr<Waiter>> own = calls->takeAll();
            waiters.insert(waiters.end(), own.begin(), own.end());
        }
        resume(waiters);
    }

private:
    static std::vector<HeldCalls*>& live()
    {
        static std::vector<HeldCalls*> calls;
        return calls;
    }

    // Taken out before any is resumed: a resumed call may destroy this object with its fake.
    std::vector<std::shared_ptr<Waiter>> takeAll()
    {
        m_ended = true;
        std::vector<std::shared_ptr<Waiter>> waiters(m_released.begin(), m_released.end());
        for (const std::shared_ptr<Waiter>& waiter : m_held) {
            waiter->released = false;
            waiters.push_back(waiter);
        }
        for (const std::shared_ptr<Waiter>& waiter : m_released)
            waiter->released = false;
        m_released.clear();
        m_held.clear();
        return waiters;
    }

    static void resume(const std::vector<std::shared_ptr<Waiter>>& waiters)
    {
        for (const std::shared_ptr<Waiter>& waiter : waiters)
            waiter->resume();
    }

    std::deque<std::shared_ptr<Waiter>> m_held;
    std::deque<std::shared_ptr<Waiter>> m_released; // released, waiting for the event loop
    bool m_ended = false;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace quillmoor::test
