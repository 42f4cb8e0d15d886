#include "ReadyModel.h"

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

using QuickAddUsage = ReadyModelTest;

// The uses of Acme's Logo as a keystroke's parse context and the picker read them.
qint64 acmeLogoUses(const AppModel& model)
{
    return model.parseContext().usage.value(QStringLiteral("10:100"), 0);
}

} // namespace

// The model keeps the counts beside the entries instead of counting on every keystroke: every change
// of the entries, and a new day moving the 28-day window, must still show in the next context.
TEST_F(QuickAddUsage, FollowsEveryChangeOfTheEntriesAndOfTheDay)
{
    AppModel& model = ready({
        entry("recent", 1, yesterday, 10, 100, now().addDays(-1)),
        entry("oldest", 2, QStringLiteral("2025-10-22"), 10, 100, now().addDays(-28)),
        entry("other", 3, yesterday, 20, 200, now().addDays(-1)),
    });
    EXPECT_EQ(acmeLogoUses(model), 2);
    EXPECT_EQ(model.pickerOptions().front().id(), u"10:100");

    model.setQuickAddText(QStringLiteral("2h acme logo"));
    ASSERT_TRUE(model.submitQuickAdd());
    EXPECT_EQ(acmeLogoUses(model), 3);

    model.discard(model.entries().front());
    EXPECT_EQ(acmeLogoUses(model), 2);

    // On the 20th the window starts on 2025-10-23 and the oldest entry leaves it.
    m_services.clock.advance(24h);
    EXPECT_EQ(acmeLogoUses(model), 1);
    EXPECT_EQ(model.parseContext().usage.value(QStringLiteral("20:200"), 0), 1);
}
