/*
 * Tests the values AppModel derives from its entries, catalog and account: the running entry,
 * today's and recent entries, today's total, the parse context, the tray's accessibility label and
 * the project-task picker. modelWith saves a state and calls start() on a signed-out model without
 * system integration. Each value therefore comes only from the installed data and the test clock,
 * whose day is taken in Berlin. One test checks both entry lists against the rule written out
 * directly: a stable sort of all entries by creation time, newest first, then filtering.
 */
#include "ModelFixtures.h"
#include "support/RecordIds.h"

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

const QString today = QStringLiteral("2025-11-19"); // of the test clock in Berlin
const QString yesterday = QStringLiteral("2025-11-18");

// Adds two helpers to the common fixture: a model built from given data, and times relative to the
// test clock.
class DerivedValues : public ModelTest {
protected:
    // A signed-out model holding `entries` (and `catalog`, `account`) from its saved state.
    AppModel& modelWith(
        QList<LocalEntry> entries, Catalog catalog = {}, std::optional<AccountInfo> account = std::nullopt)
    {
        PersistedState state;
        state.entries = std::move(entries);
        state.catalog = std::move(catalog);
        state.account = std::move(account);
        saveState(state);
        AppModel& model = makeModel(false);
        // The model is started directly; with no credentials it stays signed out and holds the
        // saved entries.
        model.start();
        return model;
    }

    // Computed at call time from the test clock, so a later clock change moves every later ago()
    // value.
    QDateTime ago(qint64 seconds) const { return now().addSecs(-seconds); }
};

} // namespace

TEST_F(DerivedValues, RunningIsTheFirstRunningEntryInListOrder)
{
    // b and c both run. b comes first in the list though c started later, so list order decides.
    AppModel& model = modelWith({
        entry("a", 1, today, 10, 100, ago(50)),
        entry("b", 2, today, 10, 100, ago(10), 0, ago(10)),
        entry("c", 3, today, 10, 100, ago(5), 0, ago(5)),
    });
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->key, u"b");

    m_model.reset();
    EXPECT_FALSE(modelWith({ entry("a", 1, today, 10, 100, ago(50)) }).running());
}

TEST_F(DerivedValues, TodayEntriesAreTodaysStoppedEntriesNewestFirst)
{
    // Today's stopped entries come newest first: new (50 s), then tie1 and tie2, both 100 s old,
    // in list order, then old. The running entry and those of yesterday and tomorrow are left out.
    AppModel& model = modelWith({
        entry("old", 1, today, 10, 100, ago(3000)),
        entry("tie1", 2, today, 10, 100, ago(100)),
        entry("run", 3, today, 10, 100, ago(10), 0, ago(10)),
        entry("tie2", 4, today, 11, 100, ago(100)),
        entry("new", 5, today, 12, 100, ago(50)),
        entry("yesterday", 6, yesterday, 10, 100, ago(20)),
        entry("tomorrow", 7, QStringLiteral("2025-11-20"), 10, 100, ago(1)),
    });
    EXPECT_EQ(keys(model.todayEntries()), (QStringList { "new", "tie1", "tie2", "old" }));
}

TEST_F(DerivedValues, TodayFollowsTheConfiguredTimeZone)
{
    // 23:30 UTC is already the next day in Berlin.
    m_services.clock.set(QDateTime(QDate(2025, 11, 19), QTime(23, 30), Qt::UTC));
    AppModel& model = modelWith({
        entry("utc-day", 1, today, 10, 100, ago(100)),
        entry("berlin-day", 2, QStringLiteral("2025-11-20"), 10, 100, ago(50)),
    });
    // At 00:30 in Berlin the entry dated the 19th is no longer today.
    EXPECT_EQ(keys(model.todayEntries()), QStringList { "berlin-day" });
    EXPECT_EQ(model.parseContext().today, u"2025-11-20");
}

// Each case lists entries and the keys recentEntries should give. It takes earlier days only, one
// entry per project-task pair, the newest of each pair and at most four, and skips pairs used
// today or by the running entry.
TEST_F(DerivedValues, RecentEntriesOfferEachEarlierPairOnceUnlessUsedToday)
{
    const struct {
        const char* name;
        QList<LocalEntry> entries;
        QStringList expected;
    } cases[] = {
        { "five earlier entries of one pair give the newest",
            { entry("y1", 1, yesterday, 10, 100, ago(86400)), entry("y2", 2, yesterday, 10, 100, ago(86000)),
                entry("y3", 3, "2025-11-10", 10, 100, ago(900000)), entry("y4", 4, yesterday, 10, 100, ago(86300)),
                entry("y5", 5, "2025-11-17", 10, 100, ago(170000)) },
            { "y2" } },
        { "a pair logged today is not offered",
            { entry("y1", 1, yesterday, 10, 100, ago(86400)), entry("t1", 2, today, 10, 100, ago(60)),
                entry("y2", 3, yesterday, 20, 200, ago(86500)) },
            { "y2" } },
        { "a running pair is not offered, nor the running entry itself",
            { entry("y1", 1, yesterday, 10, 100, ago(86400)), entry("run", 2, today, 10, 100, ago(60), 0, ago(60)),
                entry("oldrun", 3, yesterday, 30, 300, ago(90000), 0, ago(90000)) },
            {} },
        { "six distinct earlier pairs give the four newest",
            { entry("p1", 1, yesterday, 10, 100, ago(86401)), entry("p2", 2, yesterday, 20, 200, ago(86402)),
                entry("p3", 3, yesterday, 30, 300, ago(86403)), entry("p4", 4, yesterday, 40, 400, ago(86404)),
                entry("p5", 5, yesterday, 50, 500, ago(86405)), entry("p6", 6, yesterday, 60, 600, ago(86400)) },
            { "p6", "p1", "p2", "p3" } },
        { "entries of tomorrow and of another task of the same project are apart",
            { entry("tomorrow", 1, "2025-11-20", 10, 100, ago(10)), entry("t101", 2, yesterday, 10, 101, ago(86400)),
                entry("t100", 3, yesterday, 10, 100, ago(86500)) },
            { "t101", "t100" } },
    };
    // Rebuilds the model per case. In the first case the pair has five entries and y2, created
    // 86,000 s ago, is the newest.
    for (const auto& c : cases) {
        m_model.reset();
        EXPECT_EQ(keys(modelWith(c.entries).recentEntries()), c.expected) << c.name;
    }
}

TEST_F(DerivedValues, TheListsPickTheNewestAsASortOfTheWholeListWould)
{
    // Many entries on few instants, days and pairs, so that ties decide much of the order.
    QList<LocalEntry> entries;
    // Four days around today, so entries fall before, on and after it.
    const QString days[] = { QStringLiteral("2025-11-16"), yesterday, today, QStringLiteral("2025-11-20") };
    quint32 seed = 7;
    // A fixed-seed linear congruential generator gives the same 80 entries every run; each value
    // is the state's high bits reduced modulo bound.
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int i = 0; i < 80; ++i) {
        // Creation times sit on six whole hours, so ties are common and the list order must break
        // them.
        const QDateTime made = ago(3600 * qint64(next(6)));
        // Eight projects times three tasks give 24 pairs; about one entry in 25 runs since its
        // creation.
        entries.append(entry(QStringLiteral("e%1").arg(i), i + 1, days[next(4)], 10 * (1 + next(8)), 100 + next(3),
            made, 600, next(25) == 0 ? std::optional(made) : std::nullopt));
    }
    AppModel& model = modelWith(entries);

    // The rule as written: a stable sort of the whole list by creation time, newest first.
    QList<LocalEntry> newestFirst = entries;
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
        [](const LocalEntry& a, const LocalEntry& b) { return a.createdAt > b.createdAt; });
    QStringList todays;
    QSet<QString> seen;
    // Today's stopped entries in sorted order, with their pairs marked as used today.
    for (const LocalEntry& e : newestFirst) {
        if (e.spentDate == today && !e.isRunning()) {
            todays.append(e.key);
            seen.insert(PairOption::pairKey(e.projectId, e.taskId));
        }
    }
    // The running entry's pair is also kept out of the recent entries.
    if (model.running())
        seen.insert(PairOption::pairKey(model.running()->projectId, model.running()->taskId));
    QStringList recent;
    for (const LocalEntry& e : newestFirst) {
        // Recent entries: earlier days only, not running, the first entry of each unseen pair, up
        // to four.
        if (recent.size() < 4 && e.spentDate < today && !e.isRunning()
            && !seen.contains(PairOption::pairKey(e.projectId, e.taskId))) {
            seen.insert(PairOption::pairKey(e.projectId, e.taskId));
            recent.append(e.key);
        }
    }
    // These guard that the generated data exercises the limits: more than five entries of today,
    // so every limit below cuts, and a full set of four recent entries.
    ASSERT_GT(todays.size(), 5);
    ASSERT_EQ(recent.size(), 4);

    EXPECT_EQ(keys(model.todayEntries()), todays);
    // todayEntries(limit) must equal the first `limit` entries of the full list, 0 included.
    for (const qsizetype limit : { 0, 1, 3, 5 })
        EXPECT_EQ(keys(model.todayEntries(limit)), todays.first(limit)) << limit;
    EXPECT_EQ(keys(model.recentEntries()), recent);
}

TEST_F(DerivedValues, TheListsFollowTheEntriesAndTheDay)
{
    const LocalEntry done = entry("done", 1, today, 10, 100, ago(600));
    AppModel& model = modelWith({ done, entry("before", 2, yesterday, 20, 200, ago(90000)) });
    EXPECT_EQ(keys(model.todayEntries()), QStringList { "done" });
    EXPECT_EQ(keys(model.recentEntries()), QStringList { "before" });
    // done gets no explicit seconds in entry() and counts 1,800 s toward today.
    EXPECT_EQ(model.todayTotal(now()), 1800);

    // Past midnight in Berlin: today's entry is of an earlier day now.
    m_services.clock.set(QDateTime(QDate(2025, 11, 19), QTime(23, 30), Qt::UTC));
    EXPECT_TRUE(model.todayEntries().isEmpty());
    EXPECT_EQ(model.todayTotal(now()), 0);
    // done now dates from an earlier day, so it becomes a recent entry, ahead of the older before.
    EXPECT_EQ(keys(model.recentEntries()), (QStringList { "done", "before" }));

    // Discarding done removes it from the recent entries.
    model.discard(done);
    EXPECT_EQ(keys(model.recentEntries()), QStringList { "before" });
}

TEST_F(DerivedValues, TodayTotalCountsTodaysEntriesWithTheRunningOneAtTheGivenTime)
{
    AppModel& model = modelWith({
        // 600 s logged, restarted 10 minutes ago: its virtual start already holds the 600 s.
        entry("run", 1, today, 10, 100, ago(600), 600, ago(1200)),
        entry("stopped", 2, today, 20, 200, ago(3000), 1800),
        entry("yesterday", 3, yesterday, 10, 100, ago(90000), 7200),
        entry("tomorrow", 4, QStringLiteral("2025-11-20"), 10, 100, ago(10), 3600),
    });
    // The running entry counts from its virtual start 1,200 s ago, which already includes its
    // logged 600 s. With the stopped 1,800 s that gives 3,000, and yesterday's and tomorrow's
    // entries add nothing. At 30 s later the running part is 1,230 s.
    EXPECT_EQ(model.todayTotal(now()), 1200 + 1800);
    EXPECT_EQ(model.todayTotal(now().addSecs(30)), 1230 + 1800);
}

TEST_F(DerivedValues, ParseContextCarriesTodayTheCatalogUsageAndTheWeekStart)
{
    const Catalog catalog { { project(10, "Logo", "Acme", { task(100, "Design") }) } };
    AppModel& model = modelWith(
        { entry("a", 1, yesterday, 10, 100, ago(86400)), entry("b", 2, "2025-10-01", 10, 100, ago(4000000)) }, catalog);
    ParseContext context = model.parseContext();
    EXPECT_EQ(context.today, today);
    EXPECT_EQ(context.catalog, catalog);
    // Only a counts toward 10:100; the entry dated 2025-10-01 adds nothing to usage.
    EXPECT_EQ(context.usage.value(QStringLiteral("10:100")), 1);
    // Without an account the week starts on Monday.
    EXPECT_EQ(context.weekStart, u"Monday");

    m_model.reset();
    context = modelWith({}, {}, AccountInfo { QStringLiteral("Acme"), QStringLiteral("Sunday"), false }).parseContext();
    EXPECT_EQ(context.weekStart, u"Sunday");
}

TEST_F(DerivedValues, TheAccessibilityLabelNamesTheProjectAndTheTime)
{
    // With nothing running the label is the app name alone.
    EXPECT_EQ(modelWith({ entry("a", 1, today, 10, 100, ago(60)) }).menuBarAccessibilityLabel(), u"Quillmoor");
    m_model.reset();
    // The time part comes from the 7 h 20 min since runningSince, and the project from the running
    // entry.
    AppModel& model = modelWith({ entry("run", 1, today, 10, 100, ago(60), 0, ago(7 * 3600 + 20 * 60)) });
    EXPECT_EQ(model.menuBarAccessibilityLabel(), u"Quillmoor, timer running on Project 10, 7 hours 20 minutes");
}

TEST_F(DerivedValues, PickerWithoutQueryOrdersByUsageThenClientProjectAndTask)
{
    const Catalog catalog { {
        project(10, "Web", "beta", { task(101, "Review"), task(100, "Design") }),
        project(20, "App", "Zeta", { task(200, "Build") }), project(30, "Brand", "Beta", { task(300, "Logo") }),
        project(40, "Alpha", "Beta", { task(400, "Copy") }),
        project(50, QString::fromUtf8("E\xCC\x81t\xC3\xA9"), "Beta", { task(500, "Copy") }), // decomposed É
        project(60, QString::fromUtf8("\xC3\x89t\xC3\xA9"), "Beta", { task(600, "Copy") }), // composed É
    } };
    // No entries means no usage, so pairs are ordered by client, project and task by plain code
    // points. Beta comes before Zeta before beta. Inside Beta the order is Alpha, Brand, then the
    // two É projects, which are equal after composition and so keep catalog order. Under Web,
    // Design comes before Review.
    AppModel& model = modelWith({}, catalog);
    // Plain scalar order: upper case before lower case, accents after ASCII, equal after composition.
    EXPECT_EQ(ids(model.pickerOptions()),
        (QStringList { "40:400", "30:300", "50:500", "60:600", "20:200", "10:100", "10:101" }));

    m_model.reset();
    const QList<LocalEntry> used
        = { entry("u1", 1, yesterday, 10, 101, ago(86400)), entry("u2", 2, yesterday, 10, 101, ago(86500)),
              entry("u3", 3, "2025-11-01", 10, 101, ago(1600000)), entry("u4", 4, yesterday, 20, 200, ago(86600)) };
    AppModel& withUsage = modelWith(used, catalog);
    // Used pairs rise to the front by their number of uses, and 10:101, with more entries than
    // 20:200, leads. Unused pairs follow in name order, starting with 40:400.
    EXPECT_EQ(ids(withUsage.pickerOptions()).mid(0, 3), (QStringList { "10:101", "20:200", "40:400" }));
}

TEST_F(DerivedValues, PickerQueryKeepsPairsThatEveryWordMatchesBestFirst)
{
    const Catalog catalog { {
        project(10, "Logo", "Acme", { task(100, "Design"), task(101, "Review") }),
        project(20, "Website", "Acme", { task(200, "Logo update") }),
        project(30, "Logo", "Globex", { task(300, "Design") }),
    } };
    AppModel& model = modelWith({}, catalog);
    // Each word must match somewhere in the pair's client, project or task.
    model.setPickerQuery(QStringLiteral("acme logo"));
    // Globex's logo lacks "acme"; the Website pair has "logo" only in its task.
    EXPECT_EQ(ids(model.pickerOptions()), (QStringList { "10:100", "10:101", "20:200" }));

    // A blank query acts as none, and all four pairs return.
    model.setPickerQuery(QStringLiteral("  "));
    EXPECT_EQ(model.pickerOptions().size(), 4);
    model.setPickerQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(model.pickerOptions().isEmpty());
}

TEST_F(DerivedValues, PickerUsageBoostIsTwoHundredthsPerEntryUpToAFifth)
{
    // Two pairs that match "design" equally well: their recent use decides, up to the limit.
    const Catalog catalog { {
        project(10, "Alpha", "Acme", { task(100, "Design") }),
        project(20, "Beta", "Acme", { task(200, "Design") }),
    } };
    // Builds `alpha` entries for 10:100 and `beta` entries for 20:200, all yesterday; ids from 100
    // keep the two runs apart.
    const auto uses = [&](int alpha, int beta) {
        QList<LocalEntry> entries;
        for (int i = 0; i < alpha; ++i)
            entries.append(entry(QStringLiteral("a%1").arg(i), i + 1, yesterday, 10, 100, ago(86400 + i)));
        for (int i = 0; i < beta; ++i)
            entries.append(entry(QStringLiteral("b%1").arg(i), i + 100, yesterday, 20, 200, ago(90000 + i)));
        return entries;
    };
    // Each use adds 0.02 to the match score, capped at 0.2, which ten uses reach.
    const struct {
        int alpha, beta;
        QStringList expected;
    } cases[] = {
        { 0, 0, { "10:100", "20:200" } }, { 2, 3, { "20:200", "10:100" } }, // 0.04 against 0.06
        { 10, 12, { "10:100", "20:200" } }, // both at the limit of 0.2: catalog order
        { 9, 12, { "20:200", "10:100" } }, // 0.18 against the limit
    };
    for (const auto& c : cases) {
        m_model.reset();
        AppModel& model = modelWith(uses(c.alpha, c.beta), catalog);
        model.setPickerQuery(QStringLiteral("design"));
        EXPECT_EQ(ids(model.pickerOptions()), c.expected) << c.alpha << " " << c.beta;
    }

    // However often a pair is used, a word it does not match drops it.
    m_model.reset();
    AppModel& model = modelWith(uses(0, 12), catalog);
    model.setPickerQuery(QStringLiteral("alpha design"));
    // Twelve uses of 20:200 cannot keep it when the word alpha does not match.
    EXPECT_EQ(ids(model.pickerOptions()), QStringList { "10:100" });
}

TEST_F(DerivedValues, PickerListsAtMostEight)
{
    // Twelve tasks of one project, all matching "design".
    QList<CatalogTask> tasks;
    for (int i = 0; i < 12; ++i)
        tasks.append(task(100 + i, QStringLiteral("Design %1").arg(i)));
    AppModel& model = modelWith({}, Catalog { { project(10, "Logo", "Acme", tasks) } });
    // Without a query the list is also capped at eight.
    EXPECT_EQ(model.pickerOptions().size(), 8);
    model.setPickerQuery(QStringLiteral("design"));
    const QList<PairOption> options = model.pickerOptions();
    ASSERT_EQ(options.size(), 8);
    // Equal scores keep the catalog order.
    EXPECT_EQ(options.first().taskId, 100);
    // With equal scores the catalog order holds, so tasks 100 to 107 are kept and 108 to 111 are
    // cut.
    EXPECT_EQ(options.last().taskId, 107);
}
