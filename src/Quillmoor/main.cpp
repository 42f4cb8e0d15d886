#include "AppDelegate.h"

#include "App/AppModel.h"
#include "Core/AppLanguage.h"
#include "Desktop/CallbackRelay.h"
#include "Desktop/URLSchemeHandler.h"
#include "UI/Environment.h"

#include <QApplication>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace quillmoor;

namespace {

constexpr const char* callbackScheme = "quillmoor";

// The URL the desktop started us with (the browser's sign-in redirect), if any.
std::optional<QUrl> urlArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QUrl> url = CallbackRelay::callbackURL(QString::fromLocal8Bit(argv[i]), QString::fromLatin1(callbackScheme)))
            return url;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QUrl> url = urlArgument(argc, argv);
    const QString scheme = QString::fromLatin1(callbackScheme);

    // One instance per user. A later start hands its URL (or the wish to see the window) to the
    // running one and ends, before it needs a display: the browser may start it for a redirect.
    const QUrl handed = url.value_or(AppDelegate::showURL());
    if (CallbackRelay::handOver(handed, scheme))
        return 0;

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    // The app lives in the tray: closing its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    CallbackRelay relay(scheme);
    if (!relay.listen()) {
        // Another instance took the socket since we asked (it may have been starting): ask again.
        if (CallbackRelay::handOver(handed, scheme))
            return 0;
        std::fprintf(stderr, "Quillmoor: cannot listen for sign-in redirects (%s); sign-in cannot return to the app.\n",
            qPrintable(relay.errorString()));
    }

    AppLanguage::choose(QLocale::system().uiLanguages());
    Environment::followDesktop();

    AppDelegate delegate;
    QObject::connect(&relay, &CallbackRelay::received, &delegate, &AppDelegate::handleURL);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "Quillmoor: the desktop shows no tray icons yet; start quillmoor again to open its window.\n");

    // The desktop started us for a redirect while nothing ran: the model judges it after launch.
    if (url)
        QTimer::singleShot(0, &delegate, [&delegate, url] { delegate.handleURL(*url); });

    // Registering the "quillmoor" URL handler may wait for xdg-mime for up to 10 s: off the main thread.
    const QString executable = QCoreApplication::applicationFilePath();
    QThread* registration = QThread::create([executable] {
        if (!URLSchemeHandler::install(executable))
            std::fprintf(stderr, "Quillmoor: could not register the handler of quillmoor: links; sign-in cannot return to the app.\n");
    });
    registration->start();

    const int status = app.exec();
    registration->wait();
    delete registration;
    return status;
}
