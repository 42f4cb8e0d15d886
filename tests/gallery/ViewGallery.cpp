#include "gallery/ViewGallery.h"

#include "App/IdleMonitor.h"
#include "App/ModelFixtures.h"
#include "Core/KitBundleToken.h"
#include "Core/Op.h"
#include "UI/Compositing.h"
#include "UI/Environment.h"
#include "UI/IdlePanelView.h"
#include "UI/PopoverView.h"
#include "UI/QuickAddPanelView.h"
#include "UI/SecondaryButton.h"
#include "UI/SettingsPanel.h"
#include "UI/SignInView.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <chrono>

namespace quillmoor::test {

namespace {

using namespace std::chrono_literals;

const QString today = QStringLiteral("2025-11-19");
const QString yesterday = QStringLiteral("2025-11-18");

Catalog catalog()
{
    Catalog c;
    c.projects = {
        CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 1, QStringLiteral("Acme"),
            { CatalogTask { 100, QStringLiteral("Design"), true },
                CatalogTask { 101, QStringLiteral("Review"), true } } },
        CatalogProject { 20, QStringLiteral("Website redesign"), std::nullopt, 2, QStringLiteral("Globex"),
            { CatalogTask { 200, QStringLiteral("Design"), true },
                CatalogTask { 201, QStringLiteral("Build"), true } } },
        CatalogProject { 30, QStringLiteral("Brochure"), std::nullopt, 3, QStringLiteral("Initech"),
            { CatalogTask { 300, QStringLiteral("Design"), true } } },
    };
    return c;
}

// An entry of the catalog above.
LocalEntry named(const QString& key, qint64 id, const QString& day, qint64 projectId, const QString& project,
    const QString& client, qint64 taskId, const QString& task, const QDateTime& createdAt, qint64 seconds,
    std::optional<QDateTime> runningSince = std::nullopt)
{
    LocalEntry e = entry(key, id, day, projectId, taskId, createdAt, seconds, runningSince);
    e.projectName = project;
    e.clientName = client;
    e.clientId = projectId / 10;
    e.taskName = task;
    return e;
}

QDateTime ago(const GalleryScene& scene, qint64 seconds)
{
    return scene.services.clock.now().addSecs(-seconds);
}

LocalEntry running(const GalleryScene& scene)
{
    return named(QStringLiteral("run"), 7, today, 20, QStringLiteral("Website redesign"), QStringLiteral("Globex"), 201,
        QStringLiteral("Build"), ago(scene, 3723), 0, ago(scene, 3723));
}

QList<LocalEntry> someEntries(const GalleryScene& scene)
{
    return {
        named(QStringLiteral("a"), 1, today, 10, QStringLiteral("Logo"), QStringLiteral("Acme"), 100,
            QStringLiteral("Design"), ago(scene, 7200), 5400),
        named(QStringLiteral("b"), 2, today, 30, QStringLiteral("Brochure"), QStringLiteral("Initech"), 300,
            QStringLiteral("Design"), ago(scene, 9000), 1800),
        named(QStringLiteral("c"), 3, yesterday, 20, QStringLiteral("Website redesign"), QStringLiteral("Globex"), 200,
            QStringLiteral("Design"), ago(scene, 90000), 3600),
    };
}

struct Account {
    QList<LocalEntry> entries;
    bool canWrite = true;
    QList<Op> queue;
    bool withCatalog = true;
};

Account with(QList<LocalEntry> entries, bool canWrite = true, QList<Op> queue = {}, bool withCatalog = true)
{
    return Account { std::move(entries), canWrite, std::move(queue), withCatalog };
}

// A signed-in model on the scene's services.
AppModel& signedIn(GalleryScene& scene, Account account = with({}))
{
    PersistedState state;
    if (account.withCatalog)
        state.catalog = catalog();
    state.entries = std::move(account.entries);
    state.queue = std::move(account.queue);
    scene.services.state = std::make_shared<MemoryStateStore>(state);
    scene.services.tokens = std::make_shared<InMemoryTokenStore>(account.canWrite
            ? scene.services.credentials()
            : scene.services.credentials({ QStringLiteral("quillmoor:read"), QStringLiteral("offline_access") }));
    scene.services.transport->setHolding(true);
    scene.model = std::make_unique<AppModel>(scene.services.dependencies(false), scene.notifier);
    scene.model->start();
    waitUntil([&] { return scene.model->phase() != AppModel::Phase::Loading; });
    return *scene.model;
}

AppModel& signedOut(GalleryScene& scene)
{
    scene.services.transport->setHolding(true);
    scene.model = std::make_unique<AppModel>(scene.services.dependencies(false), scene.notifier);
    scene.model->start();
    waitUntil([&] { return scene.model->phase() != AppModel::Phase::Loading; });
    return *scene.model;
}

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts `view` on screen as the scene's view, in the scene's scheme and in snapshot mode.
template <typename View> View& show(GalleryScene& scene, View* view)
{
    scene.view.reset(view);
    Environment::setColorScheme(view, scene.scheme);
    Environment::setSnapshotMode(view, true);
    view->show();
    settle();
    return *view;
}

PopoverView& popover(GalleryScene& scene)
{
    return show(scene, new PopoverView(scene.model.get()));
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

GalleryState banner(const QString& name, const QString& text, bool isError, bool undo)
{
    return { name, [text, isError, undo](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with(someEntries(scene)));
                popover(scene);
                model.showBanner(text, isError, undo ? std::optional(QStringLiteral("a")) : std::nullopt);
            } };
}

QList<Op> waiting(const GalleryScene& scene, int count)
{
    QList<Op> queue;
    for (int i = 0; i < count; ++i)
        queue.append(Op::make(100 + i, OpAction::remove(), scene.services.clock.now()));
    return queue;
}

} // namespace

QList<GalleryState> ViewGallery::states()
{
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
                scene.services.transport->setResponder(
                    [](const HTTPRequest&) { return FakeTransport::json(503, "{}"); });
                model.signIn();
                waitUntil([&] { return scene.services.transport->heldCount() > 0; });
                scene.services.transport->releaseAll();
                waitUntil([&] { return model.phase() == AppModel::Phase::SignedOut; });
            } },
        { QStringLiteral("loading"),
            [](GalleryScene& scene) {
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
                signedIn(scene, with(someEntries(scene), true, waiting(scene, 3)));
                popover(scene);
            } },
        { QStringLiteral("away-card"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene, with({ running(scene) }));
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
        { QStringLiteral("picker-no-match"),
            [](GalleryScene& scene) {
                AppModel& model = signedIn(scene);
                model.setShowPicker(true);
                model.setPickerQuery(QStringLiteral("zzyzx"));
                popover(scene);
            } },
        { QStringLiteral("picker-empty-catalog"),
            [](GalleryScene& scene) {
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
                show(scene, new QuickAddPanelView(&model, [] {}));
                model.setQuickAddText(QStringLiteral("1h design"));
                model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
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
                scene.speak(QStringLiteral("de"));
                signedOut(scene);
                popover(scene);
            } },
        { QStringLiteral("german-ready-settings"),
            [](GalleryScene& scene) {
                scene.speak(QStringLiteral("de"));
                AppModel& model = signedIn(scene, with({ running(scene) }, true, waiting(scene, 2)));
                model.setShowSettings(true);
                popover(scene);
            } },
        { QStringLiteral("german-panel-quick-add"),
            [](GalleryScene& scene) {
                scene.speak(QStringLiteral("de"));
                AppModel& model = signedIn(scene, with({ running(scene) }));
                show(scene, new QuickAddPanelView(&model, [] {}));
                model.setQuickAddText(QStringLiteral("1h design"));
                model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
            } },
        { QStringLiteral("reduce-motion"),
            [](GalleryScene& scene) {
                signedIn(scene, with({ running(scene) }));
                PopoverView& view = popover(scene);
                Environment::setReduceMotion(&view, true);
                scene.model->setQuickAddText(QStringLiteral("stop"));
            } },
    };
}

std::unique_ptr<GalleryScene> ViewGallery::make(const GalleryState& state, ColorScheme::Scheme scheme)
{
    auto scene = std::make_unique<GalleryScene>();
    scene->scheme = scheme;
    state.build(*scene);
    settle();
    if (QWidget* view = scene->view.get()) {
        const int width = view->width();
        const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : -1;
        if (height > 0 && view->minimumHeight() != view->maximumHeight())
            view->resize(width, height);
        settle();
    }
    return scene;
}

QImage ViewGallery::render(GalleryScene& scene)
{
    QWidget* view = scene.view.get();
    if (!view)
        return {};
    QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

} // namespace quillmoor::test
