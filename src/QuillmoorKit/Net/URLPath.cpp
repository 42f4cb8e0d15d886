/*
 * Joins a relative path onto a base URL's own path, with one slash between them.
 */
#include "Net/URLPath.h"

namespace quillmoor::URLPath {

QUrl appending(const QUrl& base, const QString& path)
{
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    QString joined = url.path(QUrl::FullyEncoded);
    if (!joined.endsWith(u'/'))
        joined += u'/';
    // A leading slash on `path` is skipped, so "/api/" joined with "/v2" gives "/api/v2", not
    // "/api//v2".
    joined += QStringView(path).startsWith(u'/') ? QStringView(path).sliced(1) : QStringView(path);
    url.setPath(joined, QUrl::TolerantMode);
    return url;
}

} // namespace quillmoor::URLPath
