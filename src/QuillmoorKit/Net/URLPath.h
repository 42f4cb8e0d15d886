#pragma once

#include <QString>
#include <QUrl>

// Request addresses under a configured root, for the OAuth server and the REST API alike.
namespace quillmoor::URLPath {

// `base` with `path` ("v2/time_entries/9") appended as path segments: one "/" between the base's
// own path and `path`, whether or not the base ends in one; the base's path is kept (a base ending
// in "/api" gives ".../api/v2/..."), its query and fragment are dropped. `path` holds plain
// segments (letters, digits, "_", "-", ".") and no query.
QUrl appending(const QUrl& base, const QString& path);

} // namespace quillmoor::URLPath
