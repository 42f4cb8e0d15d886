#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <deque>
#include <memory>

namespace quillmoor::test {

// Calls of a fake that wait, in the order they came, until the test lets them go on. Each awaits
// what hold() gives it. A released call goes on from the event loop, as an answer would. Calls the
// fake never answered are ended at once by endAll(), so that they and every coroutine awaiting
// them finish with the test that started them, instead of leaking or waking up in a later test.
class HeldCalls {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool resumed = false;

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
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_waiter->handle = handle; }
        void await_resume() const noexcept { }

    private:
        friend class HeldCalls;
        explicit Hold(std::shared_ptr<Waiter> waiter)
            : m_waiter(std::move(waiter))
        {
        }

        std::shared_ptr<Waiter> m_waiter;
    };

    HeldCalls() = default;
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    // Awaited at once by the call that is held.
    [[nodiscard]] Hold hold()
    {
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
        m_released.push_back(waiter);
        // The context ends the queued resumption with this object, so it never runs after endAll().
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

    // Resumes, here and now, every call that has not gone on yet, released or not, oldest first.
    // The fake tells them apart by its own state (it is going) and ends them with a failure.
    void endAll()
    {
        while (!m_released.empty() || !m_held.empty()) {
            auto& from = m_released.empty() ? m_held : m_released;
            const std::shared_ptr<Waiter> waiter = from.front();
            from.pop_front();
            waiter->resume();
        }
    }

private:
    std::deque<std::shared_ptr<Waiter>> m_held;
    std::deque<std::shared_ptr<Waiter>> m_released; // released, waiting for the event loop
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace quillmoor::test
