#include "AppDelegate.h"

#include "App/AppModel.h"
#include "Core/Shortcuts.h"
#include "Desktop/ForgottenTimerNotifier.h"
#include "LiveDependencies.h"
#include "Net/WebAuthenticator.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/PanelController.h"
#include "UI/Screens/IdlePanelView.h"
#include "UI/Screens/MenuBarLabel.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/StatusMenu.h"
#include "UI/Screens/WebAppLink.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillmoor {

AppDelegate::Services AppDelegate::Services::live()
{
    Services services;
    services.dependencies = [] { return LiveDependencies::make(); };
    services.notifier = [](const AppDependencies& dependencies) -> std::shared_ptr<ForgottenTimerNotifying> {
        return std::make_shared<ForgottenTimerNotifier>(
            dependencies.clock, *dependencies.scheduler, dependencies.sleepEvents);
    };
    services.hotKey = [] { return LiveDependencies::hotKey(); };
    return services;
}

const QUrl& AppDelegate::showURL()
{
    static const QUrl url(QStringLiteral("quillmoor://show"));
    return url;
}

const QUrl& AppDelegate::quickAddURL()
{
    static const QUrl url(QStringLiteral("quillmoor://quick-add"));
    return url;
}

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

AppDelegate::~AppDelegate()
{
    // What shows the model goes before it.
    delete m_statusMenu;
    delete m_popover;
    delete m_trayLabel;
    m_quickAddPanel.reset();
    m_idlePanel.reset();
    m_hotKey.reset();
    m_model.reset();
}

ForgottenTimerNotifying& AppDelegate::notifier()
{
    if (!m_notifier) {
        m_dependencies = m_services.dependencies();
        m_notifier = m_services.notifier(m_dependencies);
    }
    return *m_notifier;
}

AppModel& AppDelegate::model()
{
    if (!m_model) {
        notifier();
        m_model = std::make_unique<AppModel>(m_dependencies, m_notifier);
    }
    return *m_model;
}

PanelController& AppDelegate::quickAddPanel()
{
    if (!m_quickAddPanel) {
        m_quickAddPanel = std::make_unique<PanelController>(PanelController::Placement::Spotlight, true, true);
        // A click on the tray right after a save opens the popover while the desktop still moves
        // the keyboard back from the panel.
        connect(m_quickAddPanel.get(), &PanelController::hidden, this, [this] {
            if (m_popover)
                m_popover->otherWindowClosed();
        });
        // Quick add takes the place of the popover once it has the keyboard (see showQuickAdd).
        connect(m_quickAddPanel.get(), &PanelController::activated, this, [this] {
            if (m_popover)
                m_popover->hide();
        });
    }
    return *m_quickAddPanel;
}

PanelController& AppDelegate::idlePanel()
{
    if (!m_idlePanel)
        m_idlePanel = std::make_unique<PanelController>(PanelController::Placement::TopTrailing, false, false);
    return *m_idlePanel;
}

void AppDelegate::applicationDidFinishLaunching()
{
    AppModel& model = this->model();
    connect(&model, &AppModel::quickAddDone, this, [this] { quickAddPanel().hide(); });
    connect(&model, &AppModel::idlePromptToggled, this, &AppDelegate::showIdlePanel);

    m_hotKey = m_services.hotKey();
    connect(m_hotKey.get(), &GlobalHotKey::pressed, this, &AppDelegate::showQuickAdd);
    connect(m_hotKey.get(), &GlobalHotKey::registrationChanged, &model, &AppModel::setHotKeyAvailable);
    model.setHotKeyAvailable(m_hotKey->registerKey(Shortcuts::quickAdd));

    // The tray icon, its popover and its menu. A left click toggles the popover; Control and a
    // left click, like a right click, opens the menu instead.
    m_popover = new PopoverWindow(&model, this);
    connect(m_popover, &PopoverWindow::quickAddRequested, this, &AppDelegate::showQuickAdd);
    // One quick-add field on screen: the popover takes the place of the panel, as the panel takes
    // the popover's, the text staying in the model. A popover that activates closes the panel
    // through the panel's own loss of the keyboard; a popup never activates, so it closes it here.
    connect(m_popover, &PopoverWindow::opened, this, [this] {
        if (m_quickAddPanel && m_popover->isPopup())
            m_quickAddPanel->hide();
    });
    m_trayLabel = new MenuBarLabel(&model, this);
    m_statusMenu = new QMenu;
    QSystemTrayIcon* tray = m_trayLabel->tray();
    tray->setContextMenu(m_statusMenu);
    connect(m_statusMenu, &QMenu::aboutToShow, this, &AppDelegate::refreshStatusMenu);
    connect(&model, &AppModel::phaseChanged, this, &AppDelegate::refreshStatusMenu);
    connect(&model, &AppModel::entriesChanged, this, &AppDelegate::refreshStatusMenu);
    connect(&model, &AppModel::canWriteChanged, this, &AppDelegate::refreshStatusMenu);
    connect(&model, &AppModel::hotKeyAvailableChanged, this, &AppDelegate::refreshStatusMenu);
    refreshStatusMenu();
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
            showStatusMenu(QCursor::pos());
        else
            m_popover->toggle(trayGeometry());
    });
    tray->show();

    model.start();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_hotKey)
        m_hotKey->unregister();
}

void AppDelegate::showQuickAdd()
{
    AppModel& model = this->model();
    if (model.phase() != AppModel::Phase::Ready)
        return;
    PanelController& panel = quickAddPanel();
    // A panel that the desktop never gave the keyboard to is shown again rather than closed: whoever
    // presses the shortcut then means to type.
    if (panel.isVisible() && panel.panel()->isActiveWindow()) {
        panel.hide();
        return;
    }
    // Quick add takes the place of the popover. A popup holds the keyboard until it closes, so it
    // closes first. Any other popover closes once the panel is active: the panel asks for the
    // keyboard while the popover has it, as Wayland desktops want of a window that takes it over,
    // and keys typed meanwhile reach the popover's field, whose text the panel shows. Closing the
    // popover first let the desktop hand the keyboard back to the window before it; a desktop that
    // still does so as the popover closes finds the panel taking the keyboard back.
    const bool fromPopover = m_popover && m_popover->isVisible();
    if (fromPopover && m_popover->isPopup())
        m_popover->hide();
    panel.show(new QuickAddPanelView(&model, weakly([](AppDelegate& delegate) { delegate.quickAddPanel().hide(); })),
        quickAddSize);
    if (fromPopover)
        panel.otherWindowClosed();
    model.appeared();
}

void AppDelegate::showIdlePanel(bool show)
{
    if (show)
        idlePanel().show(new IdlePanelView(&model()), idleSize);
    else
        idlePanel().hide();
}

void AppDelegate::showStatusMenu(const QPoint& fallback)
{
    if (!m_statusMenu)
        return;
    refreshStatusMenu();
    const QRect icon = trayGeometry();
    m_statusMenu->popup(icon.isEmpty() ? fallback : QPoint(icon.left(), icon.bottom() + 1 + menuGap));
}

void AppDelegate::openPopover()
{
    if (m_popover)
        m_popover->open(trayGeometry());
}

void AppDelegate::handleURL(const QUrl& url)
{
    if (url == showURL()) {
        openPopover();
        return;
    }
    if (url == quickAddURL()) {
        showQuickAdd();
        return;
    }
    AppModel& model = this->model();
    if (!model.webAuth().deliver(url))
        model.handleOpenURL(url);
}

void AppDelegate::refreshStatusMenu()
{
    if (!m_statusMenu || !m_model)
        return;
    const MenuShows shows { m_model->phase() == AppModel::Phase::Ready, m_model->running().has_value(),
        m_model->canWrite(), m_model->hotKeyAvailable() };
    // Refilled only when its entries change: every change of the entries is reported here, and a
    // refilled menu is sent anew to the tray's host.
    if (shows == m_menuShows)
        return;
    m_menuShows = shows;
    StatusMenu::Actions actions;
    actions.showPopover = weakly([](AppDelegate& delegate) { delegate.openPopover(); });
    actions.stopTimer = weakly([](AppDelegate& delegate) { delegate.model().stopTimer(); });
    actions.quickAdd = weakly([](AppDelegate& delegate) { delegate.showQuickAdd(); });
    actions.openWebApp = weakly([](AppDelegate& delegate) { WebAppLink::open(delegate.model().dependencies()); });
    actions.quit = [] { QCoreApplication::quit(); };
    StatusMenu::fill(*m_statusMenu, shows.signedIn, shows.running, shows.canWrite, shows.hotKeyAvailable, actions);
}

std::function<void()> AppDelegate::weakly(std::function<void(AppDelegate&)> action)
{
    return [self = QPointer<AppDelegate>(this), action = std::move(action)] {
        if (self)
            action(*self);
    };
}

QRect AppDelegate::trayGeometry() const
{
    return m_trayLabel ? m_trayLabel->tray()->geometry() : QRect();
}

} // namespace quillmoor
