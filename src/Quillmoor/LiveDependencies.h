#pragma once

#include "App/AppDependencies.h"
#include "Desktop/DesktopSession.h"
#include "Desktop/GlobalHotKey.h"
#include "Desktop/WindowSystem.h"

#include <QString>

#include <memory>

namespace quillmoor {

// The app's production services: the desktop's keyring, browser, reachability, idle time and sleep
// reports, the global shortcut, the window system, the network transport and the state file. The
// one place that chooses, from the kind of session, which implementation of each desktop service the
// app uses.
struct LiveDependencies {
    // The production set, with the "apiURL" and "webAppURL" overrides of the app's settings. The
    // time zone and locale are the system's at this moment and do not follow later changes.
    static AppDependencies make(const DesktopSession& session = DesktopSession::current());
    // The same, with the overrides and the client id read from the INI file at `settingsFile` (tests).
    static AppDependencies make(const QString& settingsFile, const DesktopSession& session = DesktopSession::current());

    // The quick-add shortcut that can work in `session`.
    static std::unique_ptr<GlobalHotKey> hotKey(const DesktopSession& session = DesktopSession::current());

    // The window system of the platform Qt runs on, for the views' floating panels; asked once the
    // application object exists (the platform is Qt's choice, made then).
    static std::unique_ptr<WindowSystem> windowSystem();
};

} // namespace quillmoor
