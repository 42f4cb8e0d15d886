#pragma once

#include <QUrl>

namespace quillmoor {

// The user's default browser, as the desktop names it (xdg-open behind Qt).
struct DefaultBrowser {
    // Opens `url`; false when nothing could open it.
    static bool open(const QUrl& url);
};

} // namespace quillmoor
