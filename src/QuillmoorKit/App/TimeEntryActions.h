#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmoor {

class AppModel;
struct AwayPeriod;
struct Banner;
struct PairOption;

// The actions on the time entries of the model that owns it, and the steps they share with quick
// add. Each action changes the model's entries at once through its setters, queues its operations
// for the server and saves, then runs the model's after-change step and wakes the sync engine.
class TimeEntryActions {
public:
    explicit TimeEntryActions(AppModel& model);

    // The model's actions of the same names.
    void startTimer(const PairOption& option, const QString& notes);
    void stopTimer();
    void restart(const LocalEntry& entry);
    void discard(const LocalEntry& entry);
    void undo(const Banner& banner);
    void startFromPicker(const PairOption& option);
    void resolveIdle(bool drop);
    // An absence reported by the idle monitor: asked about when it costs the running timer enough.
    void handleAway(const AwayPeriod& away);

    // The steps quick add and the queue account share with the actions.
    qint64 nextTempId() const;
    bool requireWrite();
    LocalEntry newEntry(const PairOption& option, const QString& notes, const QString& day) const;
    void addNew(const LocalEntry& entry, bool running);
    void afterChangeAndWake();

private:
    void enqueue(const OpAction& action, qint64 entryId);
    void stopEntryAt(qsizetype index, const QDateTime& now);
    void stopRunningLocally(const std::optional<QString>& exceptKey);

    AppModel& m_model;
};

} // namespace quillmoor
