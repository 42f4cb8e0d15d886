#include "AtSpiTree.h"
#include "ProgramTest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// The program as a screen reader meets it: over the session's accessibility bus, on an X11 session
// (where the popover is a popup window), with the toolkit's accessibility on as a running screen
// reader turns it on.
class AccessibilityTreeTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QString why;
        m_bus = AtSpiBus::connect(&why);
        ASSERT_TRUE(m_bus) << "no accessibility bus: " << why.toStdString();
        m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    // The program's tree once `ready` holds for it (the bridge registers, and the tree follows the
    // windows, a moment after they change).
    std::optional<AtSpiNode> treeWhen(const std::function<bool(const AtSpiNode&)>& ready)
    {
        std::optional<AtSpiNode> tree;
        waitUntil(
            [&] {
                tree = m_bus->application(m_app.processId());
                return tree && ready(*tree);
            },
            10s);
        return tree;
    }

    // Signs the program in as a user does from the popover: Return on its sign-in button opens the
    // service's page in the browser, which approves at once, and the redirect reaches the program
    // through a second start, as the desktop's handler of its address hands it on. The "browser"
    // only writes the page's address down; the test plays the rest.
    void signIn()
    {
        const QString opened = path("opened");
        QFile browser(path("browser"));
        ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\n");
        browser.close();
        browser.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("BROWSER"), browser.fileName());
        launch();
        ASSERT_EQ(runAgain({}), 0);
        ASSERT_TRUE(waitUntil([] { return !visiblePopovers().isEmpty(); }, 5s));
        ASSERT_TRUE(treeWhen([](const AtSpiNode& app) {
            return app.find([](const AtSpiNode& node) {
                return node.name == u"Sign in to Quillmoor" && node.showing && node.focused;
            });
        }));
        QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(opened); }, 10s));
        QFile pages(opened);
        ASSERT_TRUE(pages.open(QIODevice::ReadOnly));
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QString::fromUtf8(pages.readLine().trimmed())));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10s));
        const QString location = QString::fromUtf8(reply->rawHeader("Location"));
        reply->deleteLater();
        ASSERT_TRUE(location.startsWith(u"quillmoor:")) << location.toStdString();
        ASSERT_EQ(runAgain({ location }), 0);
        ASSERT_TRUE(treeWhen([](const AtSpiNode& app) {
            return app.find(
                [](const AtSpiNode& node) { return node.name == u"Type it like you say it" && node.showing; });
        })) << "the ready screen never showed";
    }

    std::optional<AtSpiBus> m_bus;
};

bool named(const AtSpiNode& node, const QString& role, const QString& name)
{
    return node.role == role && node.name == name;
}

} // namespace

TEST_F(AccessibilityTreeTest, TheOpenPopoverIsAWindowOfTheApplicationWithItsControls)
{
    launch();
    ASSERT_EQ(runAgain({}), 0);
    ASSERT_TRUE(waitUntil([] { return !visiblePopovers().isEmpty(); }, 5s));

    // Signed out: the popover's window holds the sign-in screen.
    const auto signIn = [](const AtSpiNode& node) {
        return named(node, QStringLiteral("push button"), QStringLiteral("Sign in to Quillmoor")) && node.showing;
    };
    const std::optional<AtSpiNode> tree = treeWhen([&](const AtSpiNode& app) { return app.find(signIn); });
    ASSERT_TRUE(tree) << "the registry lists no application of the program";
    const auto window = std::find_if(tree->children.cbegin(), tree->children.cend(), [](const AtSpiNode& child) {
        return child.name == u"Quillmoor" && child.find([](const AtSpiNode& node) {
            return named(node, QStringLiteral("push button"), QStringLiteral("Sign in to Quillmoor"));
        });
    });
    EXPECT_NE(window, tree->children.cend()) << tree->dump().toStdString();
}

TEST_F(AccessibilityTreeTest, WhatIsNotShownIsNotInTheTree)
{
    signIn();
    // The quick-add panel opened and closed again: its window stays, closed. The panel is the
    // window with the field but without the popover's footer.
    const auto panelOpen = [](const AtSpiNode& app) {
        return std::any_of(app.children.cbegin(), app.children.cend(), [](const AtSpiNode& window) {
            return window.find([](const AtSpiNode& node) { return node.name == u"Type it like you say it"; })
                && !window.find([](const AtSpiNode& node) { return node.name == u"Settings"; });
        });
    };
    ASSERT_EQ(runAgain({ QStringLiteral("--quick-add") }), 0);
    ASSERT_TRUE(treeWhen(panelOpen)) << "the quick-add panel never opened";
    ASSERT_EQ(runAgain({ QStringLiteral("--quick-add") }), 0);
    ASSERT_TRUE(treeWhen([&](const AtSpiNode& app) { return !panelOpen(app); }));
    ASSERT_EQ(runAgain({}), 0);
    ASSERT_TRUE(waitUntil([] { return !visiblePopovers().isEmpty(); }, 5s));

    // The popover's ready screen, whose sections that do not apply (the picker, a banner) are absent.
    const std::optional<AtSpiNode> tree = treeWhen([](const AtSpiNode& app) {
        return app.find([](const AtSpiNode& node) { return node.name == u"Start a timer" && node.showing; });
    });
    ASSERT_TRUE(tree);
    QStringList hidden;
    const std::function<void(const AtSpiNode&, const QString&)> walk = [&](const AtSpiNode& node, const QString& at) {
        for (const AtSpiNode& child : node.children) {
            const QString here = at + QStringLiteral(" > ") + child.role + QStringLiteral(" \"") + child.name + u'"';
            if (!child.visible || child.extents.isEmpty())
                hidden << here;
            walk(child, here);
        }
    };
    walk(*tree, tree->name);
    EXPECT_TRUE(hidden.isEmpty()) << "hidden or without room:\n"
                                  << hidden.join(u'\n').toStdString() << "\n"
                                  << tree->dump().toStdString();
}
