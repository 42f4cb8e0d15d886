/*
 * Appends a slash to the web app address's path and hands the result to the injected opener. For
 * example, "/app" becomes "/app/" and an empty path becomes "/".
 */
#include "UI/Screens/WebAppLink.h"

#include "App/AppDependencies.h"

namespace quillmoor::WebAppLink {

QUrl root(const QUrl& webAppURL)
{
    QUrl url = webAppURL;
    const QString path = url.path();
    if (!path.endsWith(u'/'))
        url.setPath(path + u'/');
    return url;
}

bool open(const AppDependencies& dependencies)
{
    // Without an opener this returns false and calls nothing.
    return dependencies.openURL && dependencies.openURL(root(dependencies.webAppURL));
}

} // namespace quillmoor::WebAppLink
