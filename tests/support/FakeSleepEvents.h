/*
 * Hands each caller of watch() a handle tied to an entry in a shared state map, and lets the test
 * fire willSleep or didWake on every entry still open. The fake owns the state through a
 * shared_ptr while each handle keeps only a weak_ptr, so a handle destroyed after the fake erases
 * nothing and touches no freed memory. Ids come from a counter that only rises, so a closed
 * watch's id is never given out again.
 */
#pragma once

#include "App/SleepEvents.h"

#include <functional>
#include <map>
#include <memory>

namespace quillmoor::test {

// Sleep reports the test sends with sleep() and wake() to every open watch.
class FakeSleepEvents final : public SleepEvents {
public:
    std::unique_ptr<SleepWatch> watch(std::function<void()> willSleep, std::function<void()> didWake) override
    {
        const int id = m_state->nextId++;
        m_state->watches[id] = { std::move(willSleep), std::move(didWake) };
        return std::make_unique<Handle>(m_state, id);
    }

    void sleep() { send(&Watch::willSleep); }
    void wake() { send(&Watch::didWake); }
    int watchCount() const { return int(m_state->watches.size()); }

private:
    struct Watch {
        std::function<void()> willSleep;
        std::function<void()> didWake;
    };
    struct State {
        std::map<int, Watch> watches;
        int nextId = 1;
    };
    class Handle final : public SleepWatch {
    public:
        Handle(std::weak_ptr<State> state, int id)
            : m_state(std::move(state))
            , m_id(id)
        {
        }
        ~Handle() override
        {
            // When the fake is already gone the lock fails and there is no map left to erase from.
            if (auto state = m_state.lock())
                state->watches.erase(m_id);
        }

    private:
        std::weak_ptr<State> m_state;
        int m_id;
    };

    void send(std::function<void()> Watch::*which)
    {
        // Copies: a report may end its own watch or open another.
        const auto watches = m_state->watches;
        for (const auto& [id, watch] : watches) {
            // A watch ended by an earlier callback of this round is skipped, and one opened during
            // the round is not in the copy, so it only hears the next report; empty functions are
            // skipped too.
            if (m_state->watches.count(id) && watch.*which)
                (watch.*which)();
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quillmoor::test
