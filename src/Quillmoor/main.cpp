#include "AppDelegate.h"
#include "LiveDependencies.h"

#include "App/AppModel.h"
#include "Core/AppLanguage.h"
#include "Desktop/CallbackRelay.h"
#include "Desktop/DesktopSession.h"
#include "Desktop/URLSchemeHandler.h"
#include "UI/Theme/Environment.h"

#include <QApplication>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace quillmoor;

namespace {

constexpr const char* callbackScheme = "quillmoor";

// What the start asks the app for: the browser's sign-in redirect, the quick-add panel
// (`--quick-add`, for a shortcut bound in the desktop's settings), or else to show itself.
QUrl requestOf(int argc, char** argv)
{
    const QString scheme = QString::fromLatin1(callbackScheme);
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--quick-add")
            return AppDelegate::quickAddURL();
        if (const std::optional<QUrl> url = CallbackRelay::callbackURL(argument, scheme))
            return *url;
    }
    return AppDelegate::showURL();
}

} // namespace

int main(int argc, char** argv)
{
    const QUrl request = requestOf(argc, argv);
    const QString scheme = QString::fromLatin1(callbackScheme);

    // One instance per user. A later start hands its request to the running one and ends, before it
    // needs a display: the browser may start it for a redirect.
    if (CallbackRelay::handOver(request, scheme).taken())
        return 0;
    // Made before the application object, so it is released by hand before that goes.
    auto relay = std::make_unique<CallbackRelay>(scheme);
    if (!relay->claim()) {
        // Another instance runs, perhaps busy or still starting: it gets the request or nobody
        // does. A second app would send the same queued changes and write the same state file.
        const CallbackRelay::HandOverResult handed = CallbackRelay::handOverPatiently(request, scheme);
        if (handed.taken())
            return 0;
        std::fprintf(stderr, "Quillmoor is already running but could not be reached (%s). Try again in a moment.\n",
            qPrintable(handed.failure));
        return 1;
    }

    // On Wayland, XWayland where it runs, so that the panels are placed and flagged as on X11. Qt
    // takes it as an argument: in the environment it would pass on to the browser and every other
    // program the app starts.
    QByteArray platformOption = "-platform";
    QByteArray platform = DesktopSession::current().platformPlugin();
    std::vector<char*> arguments(argv, argv + argc);
    if (!platform.isEmpty())
        arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), { platformOption.data(), platform.data() });
    arguments.push_back(nullptr);
    int argumentCount = static_cast<int>(arguments.size()) - 1;
    QApplication app(argumentCount, arguments.data());
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmoor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillmoor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmoor"));
    // The app lives in the tray: closing its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // This process holds the instance lock, so only a failure to make the socket stops it here.
    if (!relay->listen())
        std::fprintf(stderr, "Quillmoor: cannot listen for sign-in redirects (%s); sign-in cannot return to the app.\n",
            qPrintable(relay->errorString()));

    AppLanguage::choose(QLocale::system().uiLanguages());
    Environment::followDesktop();
    WindowSystem::install(LiveDependencies::windowSystem());

    AppDelegate delegate;
    QObject::connect(relay.get(), &CallbackRelay::received, &delegate, &AppDelegate::handleURL);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(
            stderr, "Quillmoor: the desktop shows no tray icons yet; start quillmoor again to open its window.\n");

    // The desktop started us for a redirect (or quick add) while nothing ran: handled after launch.
    if (request != AppDelegate::showURL())
        QTimer::singleShot(0, &delegate, [&delegate, request] { delegate.handleURL(request); });

    // Registering the "quillmoor" URL handler may wait for xdg-mime for up to 10 s: off the main thread.
    const QString executable = QCoreApplication::applicationFilePath();
    QThread* registration = QThread::create([executable] {
        if (!URLSchemeHandler::install(executable))
            std::fprintf(stderr,
                "Quillmoor: could not register the handler of quillmoor: links; sign-in cannot return to the app.\n");
    });
    registration->start();

    const int status = app.exec();
    relay.reset();
    registration->wait();
    delete registration;
    return status;
}
