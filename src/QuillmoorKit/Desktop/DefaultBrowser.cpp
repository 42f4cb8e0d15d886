/*
 * Opens a URL through Qt's desktop services and passes on their result.
 */
#include "Desktop/DefaultBrowser.h"

#include <QDesktopServices>

namespace quillmoor {

bool DefaultBrowser::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace quillmoor
