#pragma once

#include "App/AppDependencies.h"
#include "App/ForgottenTimerNotifying.h"
#include "Desktop/GlobalHotKey.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace quillmoor {

class AppModel;
class MenuBarLabel;
class PanelController;
class PopoverWindow;

// The application shell: owns the one app model of the process and wires it to what the desktop
// delivers outside the views: the tray icon with its popover and menu, the global quick-add
// shortcut, the two floating panels (quick add and away time), the sign-in redirect that a second
// process hands over, and the end of the process. It holds no state of its own beyond these
// objects; everything the user sees lives in the model.
//
// The notifier, the model and the panels are made on first use; everything stored elsewhere (in
// the model, the hot key, the tray, the menu, the panels) reaches the delegate weakly.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Where the delegate gets its services; live() for the application, stand-ins in tests.
    struct Services {
        std::function<AppDependencies()> dependencies;
        std::function<std::shared_ptr<ForgottenTimerNotifying>(const AppDependencies&)> notifier;
        std::function<std::unique_ptr<GlobalHotKey>()> hotKey;

        // LiveDependencies' services and shortcut, and the desktop-notification reminder.
        static Services live();
    };

    // The size of the quick-add panel's and the away-time panel's content.
    static constexpr QSize quickAddSize { 568, 260 };
    static constexpr QSize idleSize { 360, 200 };
    // The status menu opens this far below the tray icon.
    static constexpr int menuGap = 4;

    // A second start of the app without a sign-in redirect hands this over: the running app opens
    // its popover (the way back to it on a desktop that shows no tray).
    static const QUrl& showURL();
    // What `quillmoor --quick-add` hands over: the running app toggles its quick-add panel, as the
    // global shortcut does. Desktops where the app cannot register one bind this command instead.
    static const QUrl& quickAddURL();

    explicit AppDelegate(Services services = Services::live(), QObject* parent = nullptr);
    ~AppDelegate() override;

    ForgottenTimerNotifying& notifier();
    AppModel& model();
    PanelController& quickAddPanel();
    PanelController& idlePanel();

    // The launch wiring, in order: the model's signals (the end of quick add, the away-time
    // panel), the global shortcut (its result in the model's hotKeyAvailable), the tray icon with
    // its popover and menu, then the model's start().
    void applicationDidFinishLaunching();
    // Releases the global shortcut. Nothing is saved here: every change was saved when it was made.
    void applicationWillTerminate();

    // Opens or closes the quick-add panel; only when signed in. The panel closes only when it has
    // the keyboard; one the desktop left without it is shown again. Opening it closes the popover,
    // once the panel has the keyboard. The global shortcut, and the same keys pressed in the
    // popover, come here.
    void showQuickAdd();
    // Shows (true) or hides (false) the away-time panel, at the model's idlePromptToggled.
    void showIdlePanel(bool show);
    // Pops the status menu up under the tray icon (or at `fallback` when the tray does not say
    // where the icon is), built from the model's state now.
    void showStatusMenu(const QPoint& fallback);
    // Opens the popover as a plain click on the tray icon does. Opening it closes the quick-add
    // panel, whose sentence it shows.
    void openPopover();
    // A URL handed over by another `quillmoor` process: the waiting sign-in's redirect, or
    // otherwise the model's to judge; showURL() opens the popover, quickAddURL() toggles quick add.
    void handleURL(const QUrl& url);

    // The objects made at launch (none before).
    MenuBarLabel* trayLabel() const { return m_trayLabel; }
    PopoverWindow* popover() const { return m_popover; }
    QMenu* statusMenu() const { return m_statusMenu; }
    GlobalHotKey* hotKey() const { return m_hotKey.get(); }

private:
    // The tray's menu, refilled from the model's state.
    void refreshStatusMenu();
    QRect trayGeometry() const;
    // A closure that runs `action` on this delegate, and nothing once the delegate is gone.
    std::function<void()> weakly(std::function<void(AppDelegate&)> action);

    Services m_services;
    std::shared_ptr<ForgottenTimerNotifying> m_notifier;
    AppDependencies m_dependencies;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    std::unique_ptr<PanelController> m_quickAddPanel;
    std::unique_ptr<PanelController> m_idlePanel;
    MenuBarLabel* m_trayLabel = nullptr;
    PopoverWindow* m_popover = nullptr;
    QMenu* m_statusMenu = nullptr;
    // What the status menu was last filled for.
    struct MenuShows {
        bool signedIn = false;
        bool running = false;
        bool canWrite = false;
        bool hotKeyAvailable = false;
        bool operator==(const MenuShows&) const = default;
    };
    std::optional<MenuShows> m_menuShows;
};

} // namespace quillmoor
