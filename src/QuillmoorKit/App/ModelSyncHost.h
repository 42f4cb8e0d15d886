#pragma once

#include "App/SyncHost.h"

#include <QObject>

namespace quillmoor {

class AppModel;

// The model as its sync engine sees it: the queue is the model's outbox, the entries are the
// model's, and every server result lands in the model's fields through its setters. Owned by the
// model and handed to its engine; it keeps no state of its own.
class ModelSyncHost : public QObject, public SyncHost {
public:
    explicit ModelSyncHost(AppModel& model);

    QList<Op> queue() const override;
    void setQueue(QList<Op> queue) override;
    void changeQueue(const QueueRule& rule) override;
    void markInflight(const QString& opId, bool inflight) override;
    void flushSave() override;
    std::optional<LocalEntry> entry(qint64 id) const override;
    std::optional<qint64> userId() const override;
    void entryCreated(qint64 tempId, const TimeEntryDTO& server) override;
    void entryFromServer(const TimeEntryDTO& record) override;
    void entryDeleted(qint64 id) override;
    void rejected(const Op& op, const QString& message, const std::optional<TimeEntryDTO>& serverCopy) override;
    void syncStatusChanged(SyncStatus status) override;
    bool maySend() const override;

private:
    // The index of the model's first entry with `id`, or -1.
    qsizetype indexOfEntry(qint64 id) const;

    AppModel& m_model;
};

} // namespace quillmoor
