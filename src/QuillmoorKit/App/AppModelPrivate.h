#pragma once

#include "App/EntryIndex.h"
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
class ModelSyncHost;
class QueueAccount;
class QuickAddActions;
class Refresher;
class ScheduledTimer;
class SignInFlow;
class SyncEngine;
class TimeEntryActions;
class WebAuthenticator;

// What the app model owns besides its observable fields: the bookkeeping of its actions, the
// services and its own timers. Only the model and the classes that work on its fields see it.
// Members go in the reverse order of their declaration.
struct AppModelPrivate {
    // Builds the services on the model's dependencies; wires nothing.
    AppModelPrivate(AppModel& model, std::shared_ptr<ForgottenTimerNotifying> notifier);
    ~AppModelPrivate();

    AppModelPrivate(const AppModelPrivate&) = delete;
    AppModelPrivate& operator=(const AppModelPrivate&) = delete;

    // The recent use of each pair in the entries, for quick add and the picker; setEntries keeps it current.
    UsageTable usage;
    // The entries by day, for today's list, its total and the earlier ones; setEntries keeps it current.
    EntryIndex entryIndex;
    bool started = false;
    // A change is not saved yet; its write is posted to the end of the turn.
    bool saveDue = false;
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
