#pragma once

#include "App/AppDependencies.h"
#include "App/GlobalHotKey.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillmoor {

// The app's production services: the desktop's keyring, browser, reachability, idle time and sleep
// reports, the network transport and the state file.
struct LiveDependencies {
    // The production set, with the "apiURL" and "webAppURL" overrides of the app's settings. The
    // time zone and locale are the system's at this moment and do not follow later changes.
    static AppDependencies make();
    // The same, with the overrides and the client id read from the INI file at `settingsFile` (tests).
    static AppDependencies make(const QString& settingsFile);

    // The quick-add shortcut that can work in this session (X11's key grab, else the desktop's
    // portal), running `onPress` when pressed.
    static std::unique_ptr<GlobalHotKey> hotKey(std::function<void()> onPress);
};

} // namespace quillmoor
