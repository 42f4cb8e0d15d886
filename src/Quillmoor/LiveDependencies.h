#pragma once

#include "App/AppDependencies.h"

#include <QString>

namespace quillmoor {

// The app's production services: the desktop's keyring, browser, reachability, idle time and sleep
// reports, the network transport and the state file.
struct LiveDependencies {
    // The production set, with the "apiURL" and "webAppURL" overrides of the app's settings. The
    // time zone and locale are the system's at this moment and do not follow later changes.
    static AppDependencies make();
    // The same, with the overrides and the client id read from the INI file at `settingsFile` (tests).
    static AppDependencies make(const QString& settingsFile);
};

} // namespace quillmoor
