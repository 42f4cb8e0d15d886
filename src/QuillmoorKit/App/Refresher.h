#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"
#include "App/Scheduler.h"
#include "App/ServerMerge.h"
#include "Core/Op.h"
#include "Net/StillWanted.h"
#include "Net/TimeEntryDTO.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmoor {

class APIClient;
class APIError;
class QueueAccount;
class SyncEngine;

// Brings the model up to date with the server: the user and the company, the entries of the days
// around today and the catalog, merged into the model's own fields. Owned by the model. A refresh
// belongs to one sign-in: when that ends, the refresh still waiting for answers is abandoned and
// whatever it is answered is dropped.
class Refresher : public QObject {
    Q_OBJECT

public:
    // What a refresh writes into the model.
    class Model {
    public:
        virtual void replaceEntries(const QList<LocalEntry>& entries) = 0;
        virtual void setAccount(const std::optional<AccountInfo>& account) = 0;
        virtual void setCatalog(const Catalog& catalog) = 0;
        virtual void setSyncStatus(SyncStatus status) = 0;
        virtual void serviceReachable() = 0;
        virtual void afterStateChange() = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;
        // No refresh starts while a sign-out is under way.
        virtual bool isSigningOut() const = 0;

    protected:
        ~Model() = default;
    };

    // `state` is the model's, read afresh at every use; the others outlive the refresher.
    Refresher(Model& model, const AppState& state, const AppDependencies& dependencies, APIClient& api,
        SyncEngine& sync, QueueAccount& queueAccount);

    // Runs only in the ready phase and not while signing out, never two at once, and is skipped
    // when the last successful one is under 15 s old unless forced.
    QCoro::Task<> refresh(bool force);
    // The same, from the event loop after the current step; dropped once the refresher is gone.
    void refreshLater(bool force);
    // Starts the timed refresh: an unforced one every `interval`, as long as the refresher lives.
    void startTimed(std::chrono::seconds interval);
    // Lets a refresh that waits for answers go: they will be dropped, and a new one may start.
    void abandon();

    // The model's queue changed. While a refresh waits for answers, the queue is newer than they
    // are: the entries it refers to keep their local values. Entries held back for a create whose
    // outcome is now known come into the model.
    void queueChanged();
    // The service made this entry after a waiting refresh read its list: that older list must not
    // replace it.
    void protect(qint64 serverId);

Q_SIGNALS:
    // The service refused the credentials of a refresh: the sign-in may have ended.
    void credentialsRefused();

private:
    // The server's user, company, entries of the window and catalog; the model's own fields in between.
    static QCoro::Task<> fetchAndMerge(StillWanted<Refresher> wanted);
    // Its steps, each ended early when the refresh is no longer wanted. The queue goes to the user
    // the service named, once a change on its way has settled.
    static QCoro::Task<> takeQueue(StillWanted<Refresher> wanted, Profile user);
    // The entries of the days around today and the running ones, merged into the model's.
    static QCoro::Task<> fetchEntries(StillWanted<Refresher> wanted, qint64 userId);
    // The catalog of the user's project assignments; none where the service keeps no such list.
    static QCoro::Task<std::optional<Catalog>> fetchCatalog(StillWanted<Refresher> wanted);
    // Every answer came: the catalog (else the one the entries name) and the refresh's time are
    // kept, and the queue is sent.
    void finish(const std::optional<Catalog>& catalog);
    void merge(QList<TimeEntryDTO> server, const QString& from, const QString& to, bool absenceIsEvidence);
    // A failed REST call of a refresh.
    void handle(const APIError& error);

    Model& m_model;
    const AppState& m_state;
    const AppDependencies& m_dependencies;
    APIClient& m_api;
    SyncEngine& m_sync;
    QueueAccount& m_queueAccount;
    std::optional<QDateTime> m_lastRefresh;
    bool m_isRefreshing = false;
    // While a refresh runs: the entries its answers must not overwrite.
    std::optional<ServerMerge::Protection> m_protection;
    // The service's entries the last merge held back for creates whose outcome was not known.
    QList<ServerMerge::HeldEntry> m_held;
    // Ended when the sign-in ends: a refresh of it may no longer write into the model.
    Occasion m_signIn;
    std::unique_ptr<ScheduledTimer> m_timer;
};

} // namespace quillmoor
