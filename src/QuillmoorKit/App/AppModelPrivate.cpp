#include "App/AppModelPrivate.h"

#include "App/AppModel.h"
#include "App/ForgottenTimerNotifying.h"
#include "App/IdleMonitor.h"
#include "App/ModelSyncHost.h"
#include "App/QueueAccount.h"
#include "App/QuickAddActions.h"
#include "App/RecordingNotifier.h"
#include "App/Refresher.h"
#include "App/Scheduler.h"
#include "App/SignInFlow.h"
#include "App/SyncEngine.h"
#include "App/TimeEntryActions.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/WebAuthenticator.h"

namespace quillmoor {

AppModelPrivate::AppModelPrivate(AppModel& model, std::shared_ptr<ForgottenTimerNotifying> sharedNotifier)
    : webAuth(std::make_unique<WebAuthenticator>(
        model.dependencies().openURL ? model.dependencies().openURL : [](const QUrl&) { return false; },
        WebAuthenticator::defaultTimeLimit))
    , oauth { model.dependencies().config, model.dependencies().transport }
    , auth(std::make_unique<AuthSession>(model.dependencies().tokenStore, oauth, model.dependencies().clock))
    , api(std::make_unique<APIClient>(model.dependencies().config.issuer, auth.get(), model.dependencies().transport))
    , queueAccount(std::make_unique<QueueAccount>(model))
    , syncHost(std::make_unique<ModelSyncHost>(model))
    , sync(std::make_unique<SyncEngine>(
          *api, model.dependencies().clock, *model.dependencies().scheduler, model.dependencies().random))
    , notifier(sharedNotifier ? std::move(sharedNotifier) : std::make_shared<RecordingNotifier>())
    , idleMonitor(std::make_unique<IdleMonitor>(model.dependencies().clock, *model.dependencies().scheduler,
          model.dependencies().idleTime, model.dependencies().sleepEvents))
    , refresher(std::make_unique<Refresher>(model))
    , signIn(std::make_unique<SignInFlow>(model))
    , entryActions(std::make_unique<TimeEntryActions>(model))
    , quickAdd(std::make_unique<QuickAddActions>(model))
{
}

AppModelPrivate::~AppModelPrivate() = default;

} // namespace quillmoor
