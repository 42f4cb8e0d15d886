#include "Net/WebAuthenticator.h"

#include "Core/KitBundleToken.h"

namespace quillmoor {

WebAuthenticator::WebAuthenticator(Opener opener, std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent)
    , m_opener(std::move(opener))
    , m_timeLimit(timeLimit)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        finish(AuthError::failed(
            KitBundleToken::text("Sign-in didn't finish.", "The sign-in page in the browser gave no answer in time.")));
    });
}

WebAuthenticator::~WebAuthenticator() = default;

void WebAuthenticator::start(const QUrl& url, const QString& callbackScheme, Completion completion)
{
    m_limit.stop();
    m_completion = nullptr;

    const QString scheme = url.scheme().toLower();
    // The server's address comes from the settings: anything but a web page (a file, another
    // program's scheme) is never handed to the desktop.
    const bool web = url.isValid() && (scheme == u"https" || scheme == u"http");
    if (!web || !m_opener(url)) {
        completion(AuthError::failed(KitBundleToken::text(
            "The sign-in window couldn't open.", "The browser could not be started to show the sign-in page.")));
        return;
    }
    m_callbackScheme = callbackScheme.toLower();
    m_completion = std::move(completion);
    m_limit.start(m_timeLimit);
}

void WebAuthenticator::cancel()
{
    finish(AuthError::cancelled());
}

bool WebAuthenticator::deliver(const QUrl& url)
{
    if (!m_completion || url.scheme().toLower() != m_callbackScheme)
        return false;
    finish(url);
    return true;
}

void WebAuthenticator::finish(Result result)
{
    if (!m_completion)
        return;
    m_limit.stop();
    Completion completion = std::exchange(m_completion, nullptr);
    // From the event loop, like every other answer of the desktop: the caller of cancel or deliver
    // finishes its own step first.
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), result = std::move(result)] { completion(result); },
        Qt::QueuedConnection);
}

} // namespace quillmoor
