#include "AtSpiTree.h"
#include "ProgramTest.h"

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
