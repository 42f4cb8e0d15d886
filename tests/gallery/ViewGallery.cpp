/*
 * Describes each gallery state as a name, a build function and an optional language. Building a
 * state fills a GalleryScene with a model and either a view or a popover window. make runs one
 * build in a fresh scene, and render paints what that scene shows into an image. Most states build
 * an AppModel over the scene's fake services with the transport holding every request, so the
 * views stay exactly as the build leaves them. The refusal state instead starts a FakeService in
 * the process and talks to it over the real network transport. settle pumps layout and posted
 * events after each step, so the images show finished layouts.
 */
#include "gallery/ViewGallery.h"

#include "App/IdleMonitor.h"
#include "Core/KitBundleToken.h"
#include "Core/Op.h"
#include "Net/NetworkTransport.h"
#include "Net/TransportError.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/SymbolButton.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/IdlePanelView.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Screens/SignInView.h"
#include "UI/Screens/StartPicker.h"
#include "UI/Theme/Compositing.h"
#include "UI/Theme/Environment.h"
#include "gallery/GalleryAccounts.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>

namespace quillmoor::test {

namespace {

using namespace std::chrono_literals;
using namespace GalleryAccounts;

QDateTime ago(const GalleryScene& scene, qint64 seconds)
{
    // Uses the scene's clock instead of the system time, so these instants match the dates the
    // model itself sees.
    return scene.services.clock.now().addSecs(-seconds);
}

QList<LocalEntry> someEntries(const GalleryScene& scene)
{
    return ordinaryEntries(scene.services.clock.now());
}

LocalEntry running(const GalleryScene& scene)
{
    return ordinaryTimer(scene.services.clock.now());
}

// What the saved state of an account holds, and what its sign-in may do.
struct Account {
    QList<LocalEntry> entries;
    bool canWrite = true;
    QList<Op> queue;
    // Every account has the ordinary catalog unless `with` is asked to leave it out.
    std::optional<Catalog> catalog = ordinaryCatalog();
    // Adds a profile and company with very long names (see savedState).
    bool withProfile = false;
    // The scopes the service granted, when not the usual ones for `canWrite`.
    std::optional<QStringList> scopes;
};

Account with(QList<LocalEntry> entries, bool canWrite = true, QList<Op> queue = {}, bool withCatalog = true)
{
    Account account;
    account.entries = std::move(entries);
    account.canWrite = canWrite;
    account.queue = std::move(queue);
    // Used by the empty-catalog picker state.
    if (!withCatalog)
        account.catalog.reset();
    return account;
}

Account stress(const GalleryScene& scene)
{
    const QDateTime now = scene.services.clock.now();
    Account account;
    account.entries = stressEntries(now);
    // Prepended, so the running timer comes before the 34 stopped entries.
    account.entries.prepend(stressTimer(now));
    account.catalog = stressCatalog();
    account.withProfile = true;
    return account;
}

PersistedState savedState(Account account)
{
    PersistedState state;
    // Without a catalog, the saved state keeps PersistedState's own default.
    if (account.catalog)
        state.catalog = *account.catalog;
    state.entries = std::move(account.entries);
    state.queue = std::move(account.queue);
    // Without a profile, the saved state's profile and account keep their defaults.
    if (account.withProfile) {
        state.profile = Profile { 1, QStringLiteral("Maximiliane Konstanze Friederike"),
            QStringLiteral("Oberhollenzer-Wintersteiger von Hohenfels zu Greifenstein"),
            QStringLiteral("maximiliane.oberhollenzer-wintersteiger@northwind-traders-worldwide-holding.example"),
            QStringLiteral("Europe/Berlin") };
        state.account = AccountInfo { QStringLiteral("Northwind Traders Worldwide Holding Europe and Overseas "
                                                     "Subsidiaries for Wholesale and Retail Trade"),
            QStringLiteral("Monday"), false };
    }
    return state;
}

QStringList scopesOf(const Account& account)
{
    // Explicit scopes win. Otherwise canWrite adds the write scope to read and offline_access; the
    // read-only scene uses this to show a grant of reading alone.
    if (account.scopes)
        return *account.scopes;
    if (account.canWrite)
        return { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write"),
            QStringLiteral("offline_access") };
    return { QStringLiteral("quillmoor:read"), QStringLiteral("offline_access") };
}

// A signed-in model on the scene's services; its requests wait for ever.
AppModel& signedIn(GalleryScene& scene, Account account = with({}))
{
    // The scopes are read before `account` is moved into the saved state below.
    const QStringList scopes = scopesOf(account);
    // Both stores are replaced on scene.services before the model is built from those services.
    scene.services.state = std::make_shared<MemoryStateStore>(savedState(std::move(account)));
    scene.services.tokens = std::make_shared<InMemoryTokenStore>(scene.services.credentials(scopes));
    // Held requests never get an answer, so the model shows only what was saved.
    scene.services.transport->setHolding(true);
    scene.model = std::make_unique<AppModel>(scene.services.dependencies(false), scene.notifier);
    scene.model->start();
    // Start leaves Loading once the saved state is read. The views are only shown after that.
    waitUntil([&] { return scene.model->phase() != AppModel::Phase::Loading; });
    return *scene.model;
}

AppModel& signedOut(GalleryScene& scene)
{
    // The scene's stores are left as they are; only the transport is made to hold requests.
    scene.services.transport->setHolding(true);
    scene.model = std::make_unique<AppModel>(scene.services.dependencies(false), scene.notifier);
    scene.model->start();
    waitUntil([&] { return scene.model->phase() != AppModel::Phase::Loading; });
    return *scene.model;
}

// A model signed in to the fake service in this process, over the real transport; the service's
// clock stands still at the scene's.
AppModel& signedInToService(GalleryScene& scene, FakeState state)
{
    // The service's clock is frozen at the scene's instant, so the service and the app agree on
    // today and on elapsed time.
    state.fixedNow = scene.services.clock.now();
    scene.service = std::make_unique<FakeService>(std::move(state));
    scene.service->start();
    const Credentials credentials = scene.services.credentials();
    // Registers the scene's access token with the service under the same scope, so the service
    // accepts the app's requests.
    scene.service->grantToken(credentials.accessToken, credentials.scope);
    scene.services.tokens = std::make_shared<InMemoryTokenStore>(credentials);
    AppDependencies dependencies = scene.services.dependencies(false);
    // The issuer and the real transport point the app at the in-process service instead of the
    // fake transport.
    dependencies.config.issuer = scene.service->baseUrl();
    dependencies.transport = std::make_shared<NetworkTransport>();
    scene.model = std::make_unique<AppModel>(dependencies, scene.notifier);
    scene.model->start();
    // Waits for the first load to bring entries from the service, not only for Ready.
    waitUntil([&] { return scene.model->phase() == AppModel::Phase::Ready && !scene.model->entries().isEmpty(); });
    return *scene.model;
}

void settle()
{
    // A layout pass can post further layout requests, so four rounds of sending them and
    // processing other events let nested layouts settle.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Widgets scheduled with deleteLater are destroyed at this point, so they do not appear in the
    // picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void snapshot(QWidget* widget, const GalleryScene& scene)
{
    Environment::setColorScheme(widget, scene.scheme);
    Environment::setSnapshotMode(widget, true);
}

// Puts `view` on screen as the scene's view, in the scene's scheme and in snapshot mode.
template <typename View> View& show(GalleryScene& scene, View* view)
{
    // The scene takes ownership of the raw pointer. Resetting destroys any earlier view.
    scene.view.reset(view);
    snapshot(view, scene);
    view->show();
    settle();
    return *view;
}

PopoverView& popover(GalleryScene& scene)
{
    return show(scene, new PopoverView(scene.model.get()));
}

// Opens the popover from the tray icon of `screen`, in its window, as a click on the icon does.
PopoverView& popoverOn(GalleryScene& scene, const Screen& screen)
{
    // The available area is recorded on the scene and given to the window before open, so the
    // popover places itself within it.
    scene.screen = screen.available;
    scene.popover = std::make_unique<PopoverWindow>(scene.model.get());
    snapshot(scene.popover->window(), scene);
    scene.popover->setAvailableArea(screen.available);
    scene.popover->open(screen.trayIcon);
    settle();
    return *scene.popover->view();
}

// Types `text` into quick add one character after the other, as a user does.
void typeInto(AppModel& model, const QString& text)
{
    // Each prefix is set in turn, with a settle after each. Example: "1h" is set as "1" and then
    // "1h", so the view goes through every intermediate text.
    for (qsizetype length = 1; length <= text.size(); ++length) {
        model.setQuickAddText(text.left(length));
        settle();
    }
}

// The popover with quick add's text, after the view has shown.
GalleryState quickAdd(const QString& name, const QString& text, bool timer = false)
{
    return { name, [text, timer](GalleryScene& scene) {
                AppModel& model
                    = signedIn(scene, with(timer ? QList<LocalEntry> { running(scene) } : QList<LocalEntry> {}));
                popover(scene);
                model.setQuickAddText(text);
            } };
}

// The stress account's popover on the small screen, with quick add's text typed into it.
GalleryState smallScreenQuickAdd(const QString& name, const QString& text)
{
    return { name, [text](GalleryScene& scene) {
                AppModel& model = signedIn(scene, stress(scene));
                popoverOn(scene, smallScreen());
                typeInto(model, text);
            } };
}

// The stress account's popover on the small screen after a click on the gear, left where the
// program leaves it.
GalleryState settingsByGear(const QString& name, const QString& language = QStringLiteral("en"))
{
    return { name,
        [](GalleryScene& scene) {
            signedIn(scene, stress(scene));
            PopoverView& view = popoverOn(scene, smallScreen());
            // The gear is found by its object name and clicked as a user would click it.
            view.findChild<QAbstractButton*>(QStringLiteral("settingsButton"))->click();
            settle();
        },
        language };
}

GalleryState banner(const QString& name, const QString& text, bool isError, bool undo)
{
    return { name, [text, isError, undo](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                popover(scene);
                // The undo key "a" is the key of the first ordinary entry.
                model.showBanner(text, isError, undo ? std::optional(QStringLiteral("a")) : std::nullopt);
            } };
}

QList<Op> waiting(const GalleryScene& scene, int count)
{
    return GalleryAccounts::waiting(scene.services.clock.now(), count);
}

} // namespace

QWidget* GalleryScene::shown() const
{
    // A popover window takes precedence over a view when both are set.
    if (popover)
        return popover->window();
    return view.get();
}

QList<GalleryState> ViewGallery::states()
{
    // The list order is the order in which images are written. Each name becomes the start of a
    // file name, so names must stay unique.
    return {
        { QStringLiteral("signin-signed-out"),
            [](GalleryScene& scene) {
                signedOut(scene);
                popover(scene);
            } },
        { QStringLiteral("signin-signing-in"),
            [](GalleryScene& scene) {
                AppModel& model = signedOut(scene);
                popover(scene);
                model.signIn();
            } },
        { QStringLiteral("signin-error"),
            [](GalleryScene& scene) {
                AppModel& model = signedOut(scene);
                popover(scene);
                // Every request gets a 503 answer.
                scene.services.transport->setResponder(
                    [](const HTTPRequest&) { return FakeTransport::json(503, "{}"); });
                model.signIn();
                // The sign-in request is first held. Releasing it delivers the 503 answer, and the
                // model falls back to SignedOut with its error shown.
                waitUntil([&] { return scene.services.transport->heldCount() > 0; });
                scene.services.transport->releaseAll();
                waitUntil([&] { return model.phase() == AppModel::Phase::SignedOut; });
            } },
        { QStringLiteral("loading"),
            [](GalleryScene& scene) {
                // start() is never called, so the model stays in Loading.
                scene.model = std::make_unique<AppModel>(scene.services.dependencies(false), scene.notifier);
                popover(scene);
            } },
        { QStringLiteral("ready-empty"),
            [](GalleryScene& scene) {
                signedIn(scene);
                popover(scene);
            } },
        { QStringLiteral("ready-entries"),
            [](GalleryScene& scene) {
                signedIn(scene, with(someEntries(scene)));
                popover(scene);
            } },
        { QStringLiteral("ready-running"),
            [](GalleryScene& scene) {
                QList<LocalEntry> entries = someEntries(scene);
                LocalEntry timer = running(scene);
                timer.notes = QStringLiteral("Checkout flow: payment step and the error states");
                entries.append(timer);
                signedIn(scene, with(entries));
                popover(scene);
            } },
        { QStringLiteral("ready-error-row"),
            [](GalleryScene& scene) {
                QList<LocalEntry> entries = someEntries(scene);
                entries[0].error = QStringLiteral("Hours can't be more than 24 in a day.");
                signedIn(scene, with(entries));
                popover(scene);
            } },
        { QStringLiteral("ready-offline-waiting"),
            [](GalleryScene& scene) {
                // Three deletes wait in the queue.
                AppModel& model = signedIn(scene, with(someEntries(scene), true, waiting(scene, 3)));
                // The network is gone: every request ends without an answer.
                scene.services.transport->setResponder([](const HTTPRequest&) -> FakeTransport::Outcome {
                    return std::make_exception_ptr(
                        TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no network")));
                });
                // Holding is turned off only after the failing responder is in place, so the
                // released requests and any later ones fail at once.
                scene.services.transport->setHolding(false);
                scene.services.transport->releaseAll();
                // The popover is opened only once the model reports Offline.
                waitUntil([&] { return model.syncStatus() == SyncStatus::Offline; });
                popover(scene);
            } },
        { QStringLiteral("ready-read-only"),
            [](GalleryScene& scene) {
                // What the service grants when « Allow changes » was unticked: reading alone.
                Account account = with(someEntries(scene), false);
                // Reading only, without offline_access.
                account.scopes = QStringList { QStringLiteral("quillmoor:read") };
                account.withProfile = true;
                AppModel& model = signedIn(scene, account);
                model.setShowSettings(true);
                popoverOn(scene, largeScreen());
            } },
        { QStringLiteral("small-screen-ready-stress"),
            [](GalleryScene& scene) {
                signedIn(scene, stress(scene));
                popoverOn(scene, smallScreen());
            } },
        settingsByGear(QStringLiteral("small-screen-settings-stress")),
        { QStringLiteral("small-screen-reopened-after-scroll"),
            [](GalleryScene& scene) {
                signedIn(scene, stress(scene));
                PopoverView& view = popoverOn(scene, smallScreen());
                // The user scrolls to the bottom and closes the popover; the tray icon opens it again.
                if (auto* scroll = view.findChild<QScrollArea*>())
                    scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
                settle();
                scene.popover->hide();
                scene.popover->open(smallScreen().trayIcon);
                settle();
            } },
        smallScreenQuickAdd(QStringLiteral("small-screen-quickadd-candidates"), QStringLiteral("1h development")),
        smallScreenQuickAdd(QStringLiteral("small-screen-quickadd-long-chips"), QStringLiteral("1h inter")),
        { QStringLiteral("settings-profile"),
            [](GalleryScene& scene) {
                Account account = with(someEntries(scene));
                account.withProfile = true;
                AppModel& model = signedIn(scene, account);
                model.setShowSettings(true);
                popoverOn(scene, largeScreen());
            } },
        { QStringLiteral("refusal-from-service"),
            [](GalleryScene& scene) {
                // The service refuses to stop the timer: the app shows its copy, still running, and why.
                FakeState state = FakeState::demo();
                state.refusedActions.insert(
                    QStringLiteral("stop"), QStringLiteral("Time entries of a closed week can't be changed."));
                // The demo's first entry (yesterday's) is moved to today and started 45 minutes
                // (2700 s) before the scene's time, so the app loads it as the running timer.
                FakeEntry& timer = state.entries.first();
                timer.spentDate = today();
                timer.timerStartedAt = ago(scene, 2700);
                AppModel& model = signedInToService(scene, std::move(state));
                waitUntil([&] { return model.running().has_value(); });
                popover(scene);
                model.stopTimer();
                // Waits up to ten seconds for the refusal to arrive as a banner and for the outbox
                // to empty.
                waitUntil([&] { return model.banner() && model.outbox().isEmpty(); }, 10s);
            } },
        { QStringLiteral("away-card"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                // Reports an away period of 40 minutes (2400 s) ending now, as the idle monitor
                // does.
                Q_EMIT model.idleMonitor().away(AwayPeriod { ago(scene, 2400), scene.services.clock.now() });
                popover(scene);
            } },
        quickAdd(QStringLiteral("quickadd-log"), QStringLiteral("2h logo review yesterday \"kickoff call\"")),
        quickAdd(QStringLiteral("quickadd-start"), QStringLiteral("start brochure")),
        quickAdd(QStringLiteral("quickadd-missing"), QStringLiteral("zebra")),
        quickAdd(QStringLiteral("quickadd-candidates"), QStringLiteral("1h design")),
        quickAdd(QStringLiteral("quickadd-stop-no-timer"), QStringLiteral("stop")),
        quickAdd(QStringLiteral("quickadd-stop-running"), QStringLiteral("stop"), true),
        quickAdd(QStringLiteral("quickadd-navigate"), QStringLiteral("go to reports")),
        quickAdd(QStringLiteral("quickadd-unknown-place"), QStringLiteral("go to zzyzx")),
        quickAdd(QStringLiteral("quickadd-new-client"), QStringLiteral("new client Umbrella")),
        banner(QStringLiteral("banner-saved-undo"), QStringLiteral("Saved 2 h on Logo."), false, true),
        banner(QStringLiteral("banner-error"), QStringLiteral("Pick one of the projects in the chips."), true, false),
        banner(QStringLiteral("banner-read-only"),
            QStringLiteral("This connection can't make changes. Sign in again to allow it."), true, false),
        { QStringLiteral("picker-results"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                model.setShowPicker(true);
                popover(scene);
            } },
        { QStringLiteral("picker-keyboard"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                model.setShowPicker(true);
                PopoverView& view = popover(scene);
                // Down, Down and Tab from the search field: the keyboard is in the list, on the third row.
                auto* picker = view.findChild<StartPicker*>();
                // The window is activated first so the list can take focus. The Tab focus reason
                // is used for the same path as the comment above describes.
                view.activateWindow();
                settle();
                picker->list()->setFocus(Qt::TabFocusReason);
                QTest::keyClick(picker->list(), Qt::Key_Down);
                QTest::keyClick(picker->list(), Qt::Key_Down);
            } },
        { QStringLiteral("picker-no-match"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene);
                model.setShowPicker(true);
                model.setPickerQuery(QStringLiteral("zzyzx"));
                popover(scene);
            } },
        { QStringLiteral("picker-empty-catalog"),
            [](GalleryScene& scene) {
                // No entries, no queue and no catalog.
                AppModel& model = signedIn(scene, with({}, true, {}, false));
                model.setShowPicker(true);
                popover(scene);
            } },
        { QStringLiteral("settings-read-only"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene), false));
                model.setShowSettings(true);
                popover(scene);
            } },
        { QStringLiteral("settings-shortcut-taken"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                model.setHotKeyAvailable(false);
                model.setShowSettings(true);
                popover(scene);
            } },
        { QStringLiteral("settings-sign-out-armed"),
            [](GalleryScene& scene) {
                // Two changes wait in the queue while sign out is clicked once.
                AppModel& model = signedIn(scene, with(someEntries(scene), true, waiting(scene, 2)));
                model.setShowSettings(true);
                PopoverView& view = popover(scene);
                if (auto* settings = view.findChild<SettingsPanel*>())
                    settings->signOutButton()->click();
            } },
        { QStringLiteral("small-screen-settings"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                model.setShowSettings(true);
                PopoverView& view = popover(scene);
                // Less room than the content needs (a small screen): what is below the field scrolls.
                view.setHeightLimit(340);
            } },
        { QStringLiteral("panel-quick-add"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                // The panel gets a callback that does nothing.
                show(scene, new QuickAddPanelView(&model, [] {}));
                model.setQuickAddText(QStringLiteral("1h design"));
                model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
            } },
        { QStringLiteral("panel-stress-candidates"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, stress(scene));
                show(scene, new QuickAddPanelView(&model, [] {}));
                typeInto(model, QStringLiteral("1h development"));
            } },
        { QStringLiteral("panel-after-ambiguous-stage"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                show(scene, new QuickAddPanelView(&model, [] {}));
                // Typed key by key, through a sentence that offers candidates ("de" is more than one task).
                typeInto(model, QStringLiteral("25m website design"));
            } },
        { QStringLiteral("popover-after-quick-add-panel"),
            [](GalleryScene& scene) {
                // A click on the tray icon while the quick-add panel shows a sentence: the panel
                // closes, and the popover opens in its place on the same sentence.
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                // The text is set before the popover exists, so the popover opens on a sentence
                // already typed.
                typeInto(model, QStringLiteral("1h design"));
                popoverOn(scene, largeScreen());
            } },
        { QStringLiteral("panel-away"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                Q_EMIT model.idleMonitor().away(AwayPeriod { ago(scene, 2400), scene.services.clock.now() });
                show(scene, new IdlePanelView(&model));
            } },
        // German texts run longer than English ones: the same views must keep them whole.
        { QStringLiteral("german-signin-signed-out"),
            [](GalleryScene& scene) {
                signedOut(scene);
                popover(scene);
            },
            QStringLiteral("de") },
        settingsByGear(QStringLiteral("german-small-screen-settings-stress"), QStringLiteral("de")),
        { QStringLiteral("german-ready-settings"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }, true, waiting(scene, 2)));
                model.setShowSettings(true);
                popover(scene);
            },
            QStringLiteral("de") },
        { QStringLiteral("german-panel-quick-add"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
                show(scene, new QuickAddPanelView(&model, [] {}));
                model.setQuickAddText(QStringLiteral("1h design"));
                model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
            },
            QStringLiteral("de") },
        { QStringLiteral("reduce-motion"),
            [](GalleryScene& scene) {
                signedIn(scene, with({ running(scene) }));
                PopoverView& view = popover(scene);
                // Reduce motion is set after the popover is shown, and only then is the quick-add
                // text changed.
                Environment::setReduceMotion(&view, true);
                scene.model->setQuickAddText(QStringLiteral("stop"));
            } },
    };
}

std::unique_ptr<GalleryScene> ViewGallery::make(const GalleryState& state, ColorScheme::Scheme scheme)
{
    auto scene = std::make_unique<GalleryScene>();
    scene->scheme = scheme;
    // The language in effect before the build is kept on the scene.
    scene->languageBefore = AppLanguage::code();
    AppLanguage::setCode(state.language);
    state.build(*scene);
    settle();
    // Only plain views are resized here. Scenes that only open a popover window leave `view` empty
    // and keep the window's own size.
    if (QWidget* view = scene->view.get()) {
        const int width = view->width();
        const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
        // A view whose minimum and maximum heights are equal keeps its height. Other views take
        // the height their current width needs.
        if (height > 0 && view->minimumHeight() != view->maximumHeight())
            view->resize(width, height);
        settle();
    }
    return scene;
}

QImage ViewGallery::render(GalleryScene& scene)
{
    QWidget* view = scene.shown();
    // With nothing shown, the result is a null image, and main then reports that it cannot write
    // the file.
    if (!view)
        return {};
    // The image is twice the widget's size, with a device pixel ratio of 2, so it is painted at
    // double resolution in the widget's own coordinates.
    QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Areas the widget does not paint stay transparent in the PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

} // namespace quillmoor::test
