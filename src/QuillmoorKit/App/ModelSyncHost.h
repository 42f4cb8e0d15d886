#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"
#include "App/SyncHost.h"

#include <QObject>

namespace quillmoor {

class QueueAccount;
class Refresher;

// The model as its sync engine sees it: the queue is the model's outbox, the entries are the
// model's, and every server result lands in the model's fields through its steps. Owned by the
// model and handed to its engine; it keeps no state of its own.
class ModelSyncHost : public QObject, public SyncHost {
    Q_OBJECT

public:
    // What the engine's results write into the model.
    class Model {
    public:
        virtual void replaceEntries(const QList<LocalEntry>& entries) = 0;
        // One entry changed or taken out, in place.
        virtual void changeEntry(qsizetype position, const LocalEntry& entry) = 0;
        virtual void removeEntry(qsizetype position) = 0;
        virtual void replaceQueue(const QList<Op>& queue) = 0;
        // Hands the queue itself through the rule, sparing a copy; notifies even when nothing changed.
        virtual void changeQueue(const QueueRule& rule) = 0;
        virtual void setSyncStatus(SyncStatus status) = 0;
        virtual void persist() = 0;
        virtual void flushSave() = 0;
        virtual void afterStateChange() = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;

    protected:
        ~Model() = default;
    };

    // `state` is the model's, read afresh at every use; the others outlive the host.
    ModelSyncHost(Model& model, const AppState& state, const AppDependencies& dependencies,
        const QueueAccount& queueAccount, Refresher& refresher);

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

Q_SIGNALS:
    // The service refused the credentials of a send: the sign-in may have ended.
    void credentialsRefused();

private:
    // The index of the model's first entry with `id`, or -1.
    qsizetype indexOfEntry(qint64 id) const;

    Model& m_model;
    const AppState& m_state;
    const AppDependencies& m_dependencies;
    const QueueAccount& m_queueAccount;
    Refresher& m_refresher;
};

} // namespace quillmoor
