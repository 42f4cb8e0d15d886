#pragma once

#include "Core/Clock.h"
#include "Net/APIError.h"
#include "Net/TimeEntriesAPI.h"

#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

namespace quillmoor::test {

// The time-entry calls without HTTP, for sync tests: a small in-memory server that records every
// call, answers as the service would (new ids from 5001, one running timer, 404 for unknown ids,
// 422 for a restart of a running or a stop of a stopped entry), and takes scripted answers first.
// While it holds, each call waits after being recorded until the test releases it; the answer is
// worked out at the release, so the test can change the script or the entries meanwhile.
class FakeTimeEntriesAPI final : public TimeEntriesAPI {
public:
    enum class Method { Read, Create, Update, Delete, Restart, Stop, List };

    struct Call {
        Method method = Method::Read;
        qint64 id = 0; // the entry addressed; 0 for a create; the user for a list
        std::optional<NewTimeEntryBody> body;
        std::optional<TimeEntryPatchBody> patch;
        QString from = {}; // the days of a list
        QString to = {};
    };

    // A scripted answer: a record (ignored by delete and by a list, which take failures only), or a
    // failure.
    using Answer = std::variant<TimeEntryDTO, std::exception_ptr>;

    // `now` is the server's clock, read when an answer is worked out.
    explicit FakeTimeEntriesAPI(Clock now);
    ~FakeTimeEntriesAPI() override;

    // The next call of `method` gets `answer` instead of the server's own.
    void script(Method method, Answer answer);
    void fail(Method method, const APIError& error, int times = 1);
    // The next call of `method` is carried out, then its answer is lost on the way back.
    void loseAnswer(Method method);

    void setHolding(bool holding);
    qsizetype heldCount() const;
    void releaseNext();

    QList<Call> calls() const;
    QList<Method> methods() const;
    void clearCalls();

    // The server's entries by id.
    QMap<qint64, TimeEntryDTO> entries() const;
    void putEntry(const TimeEntryDTO& entry);

    // The server's clock is the engine's: its answers show as much.
    bool knowsServiceClock() const override { return true; }

    QCoro::Task<TimeEntryDTO> timeEntry(qint64 id) override;
    // The entries of the days from `from` to `to`, by id; every entry belongs to the one user.
    QCoro::Task<QList<TimeEntryDTO>> timeEntries(qint64 userId, QString from, QString to) override;
    QCoro::Task<TimeEntryDTO> createTimeEntry(NewTimeEntryBody body) override;
    QCoro::Task<TimeEntryDTO> updateTimeEntry(qint64 id, TimeEntryPatchBody patch) override;
    QCoro::Task<void> deleteTimeEntry(qint64 id) override;
    QCoro::Task<TimeEntryDTO> restartTimeEntry(qint64 id) override;
    QCoro::Task<TimeEntryDTO> stopTimeEntry(qint64 id) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

inline void PrintTo(FakeTimeEntriesAPI::Method method, std::ostream* out)
{
    constexpr const char* names[] = { "Read", "Create", "Update", "Delete", "Restart", "Stop", "List" };
    *out << names[int(method)];
}

} // namespace quillmoor::test
