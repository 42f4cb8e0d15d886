#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quillmoor::test {

// What became of an awaited task: its value, the exception it threw, or nothing because it did
// not finish in time.
struct OutcomeBase {
    std::exception_ptr error;
    bool timedOut = false;

    // The exception rethrown as `E`; nullopt when the task did not throw one of that type.
    template <typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template <typename T> struct Outcome : OutcomeBase {
    std::optional<T> value;

    bool succeeded() const { return value.has_value(); }
};

template <> struct Outcome<void> : OutcomeBase {
    bool finished = false;

    bool succeeded() const { return finished && !error; }
};

namespace detail {

template <typename T> struct AwaitState {
    Outcome<T> outcome;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// Catches inside the coroutine: a task that throws would otherwise never wake the waiter. The state
// is shared so that a task finishing after the waiter gave up writes nowhere dangerous.
template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->outcome.finished = true;
        } else {
            state->outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->outcome.error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Runs the event loop until `task` finishes or `timeout` passes. A task still pending at the time-out
// is left suspended; the test fails on `timedOut` instead of hanging the suite.
template <typename T>
Outcome<T> await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    detail::capture(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Outcome<T> outcome = state->outcome;
    outcome.timedOut = !state->done;
    return outcome;
}

} // namespace quillmoor::test
