#pragma once

#include "Net/Logging.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QtGlobal>

#include <stdexcept>
#include <utility>

namespace quillmoor {

// What a guard does at a missed question. Debug and test builds stop the program, so that the first
// run of the path shows it; a release build runs in front of a user, and there it logs the place at
// critical level and ends the coroutine (StillWantedMissed) without reaching the owner.
enum class MissedQuestion { Stop, End };

#if defined(QT_NO_DEBUG) && !defined(QUILLMOOR_GUARD_STOPS)
inline constexpr MissedQuestion missedQuestionDefault = MissedQuestion::End;
#else
inline constexpr MissedQuestion missedQuestionDefault = MissedQuestion::Stop;
#endif

// Ends a coroutine that missed a question, in a release build: it leaves the coroutine as any
// failure does, and reaches nothing on its way.
class StillWantedMissed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One occasion of an object's work that the object may end while coroutines started for it still
// wait: one sign-in attempt, the refreshes of one sign-in. Ending it tells every guard taken for it.
class Occasion {
public:
    void end() { ++m_serial; }
    quint64 serial() const { return m_serial; }

private:
    quint64 m_serial = 0;
};

// What a coroutine of `Owner` holds in place of `this` when it may outlive its reason: the owner
// while it exists and, when one is given, while the owner's occasion is still the one the guard was
// taken for. The coroutine awaits through the guard and, after each such await, asks it
// (`if (!wanted) co_return;`) before it reaches the owner through it or awaits again; a coroutine
// handed a copy may await first, and asks before it first reaches the owner. A missed question
// stops the program the first time its path runs, whatever the interleaving, not only in the rare
// one where the owner went meanwhile. A coroutine that is a member of its owner can still reach it
// through `this`: there the guard catches only a second await unasked.
//
// GCC 12 rules, enforced here: the task to await is a named variable (taken by reference, so a
// temporary does not build), which keeps braced lists and capturing lambdas out of co_await, where
// GCC 12 fails to build the first and destroys the second twice.
template <typename Owner, MissedQuestion onMiss = missedQuestionDefault> class StillWanted {
public:
    // For as long as the owner exists.
    explicit StillWanted(Owner* owner)
        : m_owner(owner)
    {
        check();
    }

    // For as long as the owner exists and `occasion`, one of its members, is not ended.
    StillWanted(Owner* owner, const Occasion& occasion)
        : m_owner(owner)
        , m_occasion(&occasion)
        , m_serial(occasion.serial())
    {
        check();
    }

    // A copy goes to another coroutine, which may run later: it asks before it reaches the owner.
    StillWanted(const StillWanted& other)
        : m_owner(other.m_owner)
        , m_place(other.m_place)
        , m_occasion(other.m_occasion)
        , m_serial(other.m_serial)
        , m_state(State::Handed)
    {
    }
    StillWanted& operator=(const StillWanted&) = delete;

    // Whether the owner is still there and its occasion holds; the owner may be reached through the
    // guard only after this said yes since the last await.
    explicit operator bool() { return check(); }

    Owner* operator->() const
    {
        if (m_state == State::Resumed)
            missed("a coroutine reached its owner after an await without asking whether it is still wanted");
        if (m_state == State::Handed)
            missed("a coroutine reached its owner through a guard handed to it without asking whether it is still "
                   "wanted");
        if (m_state == State::No)
            missed("a coroutine reached its owner after it was told that it is no longer wanted");
        return m_owner.data();
    }

    // Awaits the task; its value or exception comes through unchanged. The place defaults to where
    // the coroutine awaits, which a release build names when the question after it is missed.
    template <typename T>
    QCoro::Task<T> operator()(QCoro::Task<T>& task, const char* file = __builtin_FILE(),
        unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION())
    {
        requireAsked();
        m_place = { file, line, function };
        return resumed(this, std::move(task));
    }

    QCoro::Task<> operator()(const QFuture<void>& future, const char* file = __builtin_FILE(),
        unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION())
    {
        requireAsked();
        m_place = { file, line, function };
        return resumedAfter(this, future);
    }

private:
    enum class State {
        Yes, // asked since the last await, and it holds
        No, // asked since the last await, and it does not
        Handed, // a copy handed to a coroutine, not asked yet: it may await first
        Resumed, // an await ended since the last question
    };

    // Marks the guard resumed when the await ends, with a value or with an exception.
    struct Resumption {
        StillWanted* guard;
        ~Resumption() { guard->m_state = State::Resumed; }
    };

    bool check()
    {
        const bool holds = m_owner && (!m_occasion || m_occasion->serial() == m_serial);
        m_state = holds ? State::Yes : State::No;
        return holds;
    }

    void requireAsked() const
    {
        if (m_state == State::Resumed)
            missed("a coroutine awaited again without asking whether it is still wanted after its last await");
    }

    [[noreturn]] void missed(const char* what) const
    {
        if constexpr (onMiss == MissedQuestion::Stop) {
            qFatal("%s", what);
        } else {
            qCCritical(lcNet, "%s (last await at %s:%u in %s)", what, m_place.file, m_place.line, m_place.function);
            throw StillWantedMissed(what);
        }
    }

    // The guard lives in the frame of the coroutine that awaits this one, which stays put meanwhile.
    template <typename T> static QCoro::Task<T> resumed(StillWanted* guard, QCoro::Task<T> task)
    {
        const Resumption resumption { guard };
        co_return co_await std::move(task);
    }

    static QCoro::Task<> resumedAfter(StillWanted* guard, QFuture<void> future)
    {
        const Resumption resumption { guard };
        co_await future;
    }

    QPointer<Owner> m_owner;
    // Where the coroutine last awaited, as the call named it (std::source_location is not in every
    // compiler this builds with: clang 14 lacks it beside GCC 12's library).
    struct Place {
        const char* file = "";
        unsigned line = 0;
        const char* function = "";
    };
    Place m_place;
    // Only read while the owner, which holds it, exists.
    const Occasion* m_occasion = nullptr;
    quint64 m_serial = 0;
    State m_state = State::Yes;
};

} // namespace quillmoor
