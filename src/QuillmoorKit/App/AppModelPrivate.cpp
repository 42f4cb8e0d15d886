/*
 * Builds the private part of the app model and forwards the steps its helper classes call back
 * into the model. The constructor creates the services in header declaration order from the
 * owner's dependencies, then in its body creates the classes that need those services and one
 * another, and finally connects their signals to the model and to sign-in. The remaining methods
 * each pass a call of the narrow `Model` interfaces straight to the `AppModel` method of the same
 * name, except `isSigningOut`, which asks the sign-in flow.
 */
#include "App/AppModelPrivate.h"

#include "App/AppModel.h"
#include "App/ForgottenTimerNotifying.h"
#include "App/IdleMonitor.h"
#include "App/RecordingNotifier.h"
#include "App/Scheduler.h"
#include "App/SyncEngine.h"
#include "Core/ParseContext.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/WebAuthenticator.h"

namespace quillmoor {

// Member initializers run in the header's declaration order, and each one uses only members
// declared before it: `auth` uses `oauth`, `api` uses `auth`, `sync` uses `api`.
AppModelPrivate::AppModelPrivate(AppModel& owner, std::shared_ptr<ForgottenTimerNotifying> sharedNotifier)
    : model(owner)
    , webAuth(std::make_unique<WebAuthenticator>(
          owner.dependencies().openURL ? owner.dependencies().openURL : [](const QUrl&) { return false; },
          WebAuthenticator::defaultTimeLimit))
    , oauth { owner.dependencies().config, owner.dependencies().transport }
    , auth(std::make_unique<AuthSession>(owner.dependencies().tokenStore, oauth, owner.dependencies().clock))
    , api(std::make_unique<APIClient>(
          owner.dependencies().config.issuer, auth.get(), owner.dependencies().transport, owner.dependencies().clock))
    , sync(std::make_unique<SyncEngine>(
          *api, owner.dependencies().clock, *owner.dependencies().scheduler, owner.dependencies().random))
    , notifier(sharedNotifier ? std::move(sharedNotifier) : std::make_shared<RecordingNotifier>())
    , idleMonitor(std::make_unique<IdleMonitor>(owner.dependencies().clock, *owner.dependencies().scheduler,
          owner.dependencies().idleTime, owner.dependencies().sleepEvents))
{
    // The body builds the classes in the order they need one another: `refresher` takes
    // `queueAccount`, `syncHost` takes `refresher`, and `quickAdd` takes `entryActions`.
    const AppDependencies& dependencies = owner.dependencies();
    const AppState& state = owner.m_state;
    queueAccount = std::make_unique<QueueAccount>(*this, state, *sync);
    refresher = std::make_unique<Refresher>(*this, state, dependencies, *api, *sync, *queueAccount);
    syncHost = std::make_unique<ModelSyncHost>(*this, state, dependencies, *queueAccount, *refresher);
    signIn = std::make_unique<SignInFlow>(
        *this, state, dependencies, *auth, oauth, *webAuth, *refresher, *queueAccount, *sync);
    entryActions = std::make_unique<TimeEntryActions>(*this, state, dependencies, *sync, *queueAccount);
    quickAdd = std::make_unique<QuickAddActions>(*this, state, dependencies, *api, *entryActions);

    // The engine's host is set only once `syncHost` exists.
    sync->setHost(syncHost.get());
    // A refusal of the credentials, by a refresh or by a send, may mean the server ended the sign-in.
    QObject::connect(refresher.get(), &Refresher::credentialsRefused, signIn.get(), &SignInFlow::checkEnded);
    QObject::connect(syncHost.get(), &ModelSyncHost::credentialsRefused, signIn.get(), &SignInFlow::checkEnded);
    QObject::connect(quickAdd.get(), &QuickAddActions::done, &owner, &AppModel::quickAddDone);
    // The reminder may outlive the model (the delegate shares it): the connection ends with the model.
    QObject::connect(notifier.get(), &ForgottenTimerNotifying::stopRequested, &owner, &AppModel::stopTimer);
    // The lambda uses `this`; with the owner as context, the connection ends when the model is
    // destroyed.
    QObject::connect(idleMonitor.get(), &IdleMonitor::away, &owner,
        [this](const AwayPeriod& away) { entryActions->handleAway(away); });
}

// Defaulted in this file, where the included headers make the types behind the `unique_ptr`
// members complete.
AppModelPrivate::~AppModelPrivate() = default;

// This and the steps below forward to the model's method of the same name, so the helper classes
// change state only through the model's own steps.
void AppModelPrivate::setPhase(AppState::Phase phase)
{
    model.setPhase(phase);
}

void AppModelPrivate::setProfile(const std::optional<Profile>& profile)
{
    model.setProfile(profile);
}

void AppModelPrivate::setAccount(const std::optional<AccountInfo>& account)
{
    model.setAccount(account);
}

void AppModelPrivate::setCatalog(const Catalog& catalog)
{
    model.setCatalog(catalog);
}

void AppModelPrivate::setSyncStatus(SyncStatus status)
{
    model.setSyncStatus(status);
}

void AppModelPrivate::setCanWrite(bool canWrite)
{
    model.setCanWrite(canWrite);
}

void AppModelPrivate::setSignInError(const std::optional<QString>& error)
{
    model.setSignInError(error);
}

void AppModelPrivate::setQuickAddText(const QString& text)
{
    model.setQuickAddText(text);
}

void AppModelPrivate::replaceEntries(const QList<LocalEntry>& entries)
{
    model.replaceEntries(entries);
}

void AppModelPrivate::changeEntry(qsizetype position, const LocalEntry& entry)
{
    model.changeEntry(position, entry);
}

void AppModelPrivate::insertEntry(qsizetype position, const LocalEntry& entry)
{
    model.insertEntry(position, entry);
}

void AppModelPrivate::removeEntry(qsizetype position)
{
    model.removeEntry(position);
}

void AppModelPrivate::replaceQueue(const QList<Op>& queue)
{
    model.replaceQueue(queue);
}

void AppModelPrivate::changeQueue(const SyncHost::QueueRule& rule)
{
    model.changeQueue(rule);
}

void AppModelPrivate::setIdlePrompt(const std::optional<IdlePrompt>& prompt)
{
    model.setIdlePrompt(prompt);
}

void AppModelPrivate::clearBanner()
{
    model.clearBanner();
}

void AppModelPrivate::closePicker()
{
    model.closePicker();
}

void AppModelPrivate::forgetAccount()
{
    model.forgetAccount();
}

void AppModelPrivate::showBanner(const QString& text, bool isError, std::optional<QString> undoKey)
{
    model.showBanner(text, isError, std::move(undoKey));
}

void AppModelPrivate::serviceReachable()
{
    model.serviceReachable();
}

void AppModelPrivate::persist()
{
    model.persist();
}

void AppModelPrivate::flushSave()
{
    model.flushSave();
}

void AppModelPrivate::afterStateChange()
{
    model.afterStateChange();
}

// Signing-out state lives in the sign-in flow, not in the model.
bool AppModelPrivate::isSigningOut() const
{
    return signIn->isSigningOut();
}

// The read-only steps return the model's own derived values.
std::optional<LocalEntry> AppModelPrivate::running() const
{
    return model.running();
}

QString AppModelPrivate::today() const
{
    return model.today();
}

ParseContext AppModelPrivate::parseContext() const
{
    return model.parseContext();
}

} // namespace quillmoor
