#pragma once

#include <QUrl>

namespace quillmoor {
struct AppDependencies;
}

// The web app's front page, opened by the popover's footer and by the tray menu.
namespace quillmoor::WebAppLink {

// `webAppURL` with "/" appended to its path (a path that already ends in "/" is kept).
QUrl root(const QUrl& webAppURL);

// Opens root(dependencies.webAppURL) in the default browser; false when nothing could open it.
bool open(const AppDependencies& dependencies);

} // namespace quillmoor::WebAppLink
