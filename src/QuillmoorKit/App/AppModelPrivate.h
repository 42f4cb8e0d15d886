#pragma once

#include "App/EntryIndex.h"
#include "App/ModelSyncHost.h"
#include "App/QueueAccount.h"
#include "App/QuickAddActions.h"
#include "App/Refresher.h"
#include "App/SignInFlow.h"
#include "App/StateStore.h"
#include "App/TimeEntryActions.h"
#include "Core/UsageTable.h"
#include "Net/OAuthClient.h"

#include <QUuid>

#include <memory>
#include <optional>

namespace quillmoor {

class APIClient;
class AppModel;
class AuthSession;
class ForgottenTimerNotifying;
class IdleMonitor;
class ScheduledTimer;
class SyncEngine;
class WebAuthenticator;

// What the app model owns besides its observable fields: the bookkeeping of its actions, the
// services, the classes that work on its fields and its own timers. It is the one place where they
// are wired: each class gets the services and the peers it uses, and the model as the narrow
// interface of what it writes there, which this part implements with the model's own steps.
// Members go in the reverse order of their declaration.
struct AppModelPrivate final : Refresher::Model,
                               SignInFlow::Model,
                               QueueAccount::Model,
                               TimeEntryActions::Model,
                               QuickAddActions::Model,
                               ModelSyncHost::Model {
    // Builds the services and the classes on the model's dependencies and wires them.
    AppModelPrivate(AppModel& model, std::shared_ptr<ForgottenTimerNotifying> notifier);
    ~AppModelPrivate();

    AppModelPrivate(const AppModelPrivate&) = delete;
    AppModelPrivate& operator=(const AppModelPrivate&) = delete;

    // The model's steps, as the classes see them.
    void setPhase(AppState::Phase phase) override;
    void setProfile(const std::optional<Profile>& profile) override;
    void setAccount(const std::optional<AccountInfo>& account) override;
    void setCatalog(const Catalog& catalog) override;
    void setSyncStatus(SyncStatus status) override;
    void setCanWrite(bool canWrite) override;
    void setSignInError(const std::optional<QString>& error) override;
    void setQuickAddText(const QString& text) override;
    void replaceEntries(const QList<LocalEntry>& entries) override;
    void changeEntry(qsizetype position, const LocalEntry& entry) override;
    void insertEntry(qsizetype position, const LocalEntry& entry) override;
    void removeEntry(qsizetype position) override;
    void replaceQueue(const QList<Op>& queue) override;
    void changeQueue(const SyncHost::QueueRule& rule) override;
    void setIdlePrompt(const std::optional<IdlePrompt>& prompt) override;
    void clearBanner() override;
    void closePicker() override;
    void forgetAccount() override;
    void showBanner(const QString& text, bool isError, std::optional<QString> undoKey) override;
    void serviceReachable() override;
    void persist() override;
    void flushSave() override;
    void afterStateChange() override;
    bool isSigningOut() const override;
    std::optional<LocalEntry> running() const override;
    QString today() const override;
    ParseContext parseContext() const override;

    AppModel& model;
    // The recent use of each pair in the entries, for quick add and the picker; replaceEntries keeps it current.
    UsageTable usage;
    // The entries by day, for today's list, its total and the earlier ones; replaceEntries keeps it current.
    EntryIndex entryIndex;
    bool started = false;
    // A change is not saved yet; its write is posted to the end of the turn.
    bool saveDue = false;
    // The entries changed since the last save that succeeded, as the unchanged ends around them;
    // none when none changed. After a failed save the store compares them all.
    std::optional<EntryChanges> entriesSinceSave;
    bool lastSaveFailed = false;
    // While saves fail: the banner that says so, which nothing else replaces until a save succeeds.
    std::optional<QUuid> saveFailureBanner;

    std::unique_ptr<WebAuthenticator> webAuth;
    OAuthClient oauth;
    std::unique_ptr<AuthSession> auth;
    std::unique_ptr<APIClient> api;
    // Declared before the engine, so that the engine goes first, as it did when the model was its host.
    std::unique_ptr<QueueAccount> queueAccount;
    std::unique_ptr<ModelSyncHost> syncHost;
    std::unique_ptr<SyncEngine> sync;
    std::shared_ptr<ForgottenTimerNotifying> notifier;
    std::unique_ptr<IdleMonitor> idleMonitor;
    std::unique_ptr<Refresher> refresher;
    std::unique_ptr<SignInFlow> signIn;
    std::unique_ptr<TimeEntryActions> entryActions;
    std::unique_ptr<QuickAddActions> quickAdd;
    std::unique_ptr<ScheduledTimer> menuBarTimer;
    std::unique_ptr<ScheduledTimer> bannerTask;
};

} // namespace quillmoor
