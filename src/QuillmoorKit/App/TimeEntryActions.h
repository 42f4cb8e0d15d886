#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"
#include "Core/LocalEntry.h"
#include "Core/Op.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmoor {

class QueueAccount;
class SyncEngine;
struct AwayPeriod;
struct PairOption;

// The actions on the time entries of the model that owns it, and the steps they share with quick
// add. Each action changes the model's entries at once through its steps, queues its operations
// for the server and saves, then runs the model's after-change step and wakes the sync engine.
class TimeEntryActions {
public:
    // What the actions write into the model.
    class Model {
    public:
        virtual void replaceEntries(const QList<LocalEntry>& entries) = 0;
        // One entry changed, put in or taken out, in place.
        virtual void changeEntry(qsizetype position, const LocalEntry& entry) = 0;
        virtual void insertEntry(qsizetype position, const LocalEntry& entry) = 0;
        virtual void removeEntry(qsizetype position) = 0;
        virtual void replaceQueue(const QList<Op>& queue) = 0;
        virtual void persist() = 0;
        virtual void afterStateChange() = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;
        // Takes the banner away at once, its countdown with it.
        virtual void clearBanner() = 0;
        // Closes the start picker and empties its fields.
        virtual void closePicker() = 0;
        // Asks the away-time question (a prompt) or withdraws it (none), and tells the delegate.
        virtual void setIdlePrompt(const std::optional<IdlePrompt>& prompt) = 0;
        virtual std::optional<LocalEntry> running() const = 0;
        virtual QString today() const = 0;

    protected:
        ~Model() = default;
    };

    // `state` is the model's, read afresh at every use; the others outlive the actions.
    TimeEntryActions(Model& model, const AppState& state, const AppDependencies& dependencies, SyncEngine& sync,
        const QueueAccount& queueAccount);

    // The model's actions of the same names. Each changes the entries at once, queues its
    // operations for the server and saves, then runs the after-change step and wakes the sync
    // engine; none waits for the network. Starting, stopping, restarting, logging and adding a
    // client need the write scope and otherwise end at the read-only banner; discarding, undoing
    // and answering the away-time question do not.

    // Starts a timer on the pair for today, stopping whatever else runs.
    void startTimer(const PairOption& option, const QString& notes);
    // Stops the running timer; nothing, not even a message, when none runs.
    void stopTimer();
    // Runs a stopped entry again: in place when it is today's, unlocked and unrefused, otherwise as
    // a new timer on the same work.
    void restart(const LocalEntry& entry);
    // Removes the entry here and, when the server may have it, there.
    void discard(const LocalEntry& entry);
    // Discards the entry the banner offers to undo, and clears the banner.
    void undo(const Banner& banner);
    // Starts a timer from the start picker with its notes, then closes and clears the picker.
    void startFromPicker(const PairOption& option);
    // The answer to the away-time question: drop stops the entry where the absence began and
    // starts its successor where it ended; keep changes nothing.
    void resolveIdle(bool drop);
    // An absence reported by the idle monitor: asked about when it costs the running timer enough.
    void handleAway(const AwayPeriod& away);

    // The steps quick add shares with the actions.
    bool requireWrite();
    LocalEntry newEntry(const PairOption& option, const QString& notes, const QString& day) const;
    void addNew(const LocalEntry& entry, bool running);
    void afterChangeAndWake();

private:
    qint64 nextTempId() const;
    void enqueue(const OpAction& action, qint64 entryId);
    void stopEntryAt(qsizetype index, const QDateTime& now);
    void stopRunningLocally(const std::optional<QString>& exceptKey);

    Model& m_model;
    const AppState& m_state;
    const AppDependencies& m_dependencies;
    SyncEngine& m_sync;
    const QueueAccount& m_queueAccount;
};

} // namespace quillmoor
