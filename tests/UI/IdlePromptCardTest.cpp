/*
 * Tests the idle prompt card. The static helpers name the project, the time of day the absence
 * began and the drop button, and the card itself is built on an AppModel from the view fixture.
 * The card takes a prompt made of an entry key and an away period. Its question, explanation and
 * button titles follow both later model changes and setPrompt. A render checks the tinted fill and
 * its blended seal border.
 */
#include "ViewFixture.h"

#include "Core/DurationText.h"
#include "Core/IdleMath.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/IdlePromptCard.h"
#include "support/NamedChild.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

using IdleCard = ViewTest;

// Every time is built in UTC on one fixed day, so the zone offsets in the checks do not shift.
QDateTime utc(int hour, int minute, int second = 0, int millisecond = 0)
{
    return QDateTime(QDate(2025, 11, 19), QTime(hour, minute, second, millisecond), Qt::UTC);
}

} // namespace

TEST(IdleCardText, TheProjectComesFromTheFirstEntryWithTheKeyOrIsTheTimer)
{
    LocalEntry first;
    first.key = QStringLiteral("k");
    first.projectName = QStringLiteral("Logo");
    LocalEntry second = first;
    second.projectName = QStringLiteral("Other");
    // When two entries share the key, the first one's project wins. An unknown key, or no entries
    // at all, falls back to the timer wording.
    EXPECT_EQ(IdlePromptCard::projectName({ first, second }, QStringLiteral("k")), u"Logo");
    EXPECT_EQ(IdlePromptCard::projectName({ first }, QStringLiteral("gone")), u"the timer");
    EXPECT_EQ(IdlePromptCard::projectName({}, QStringLiteral("k")), u"the timer");
}

TEST(IdleCardText, SinceIsATimeOfDayInTheGivenLocaleAndTimeZone)
{
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
    const QDateTime start = utc(14, 17, 40);
    // Seconds are dropped: 14:17:40 UTC is 15:17 in Berlin, one hour ahead on this day, and 23:17
    // in Tokyo, nine hours ahead. The locale decides between the 24-hour and AM/PM forms.
    EXPECT_EQ(IdlePromptCard::sinceText(start, QLocale(QLocale::English, QLocale::UnitedKingdom), berlin), u"15:17");
    EXPECT_EQ(IdlePromptCard::sinceText(start, QLocale(QLocale::German, QLocale::Germany), tokyo), u"23:17");
    const QString american = IdlePromptCard::sinceText(start, QLocale(QLocale::English, QLocale::UnitedStates), berlin);
    // Only the start and the end are compared, leaving open what stands between the time and PM.
    EXPECT_TRUE(american.startsWith(u"3:17") && american.endsWith(u"PM")) << american.toStdString();
}

TEST(IdleCardText, TheDropButtonNamesTheWholeAbsenceInWholeSeconds)
{
    struct Case {
        QDateTime start;
        QDateTime end;
        qint64 seconds;
        QString title;
    };
    // Seconds are cut, not rounded, so 1.999 s gives 1, which still shows as 0 min. An end before
    // the start, by 40 min or by 600 ms, gives 0. Past an hour, minutes take two digits, so 3900 s
    // shows as 1 h 05.
    const Case cases[] = {
        { utc(9, 0), utc(9, 40), 2400, QStringLiteral("Drop 40 min") },
        { utc(9, 0), utc(10, 5), 3900, QStringLiteral("Drop 1 h 05") },
        { utc(9, 0), utc(9, 0, 1, 999), 1, QStringLiteral("Drop 0 min") },
        { utc(9, 40), utc(9, 0), 0, QStringLiteral("Drop 0 min") },
        { utc(9, 0, 0, 600), utc(9, 0), 0, QStringLiteral("Drop 0 min") },
    };
    for (const Case& c : cases) {
        const AwayPeriod away { c.start, c.end };
        EXPECT_EQ(IdlePromptCard::awaySeconds(away), c.seconds) << c.start.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(IdlePromptCard::dropTitle(away), c.title) << c.start.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST_F(IdleCard, AskingAboutAnAbsenceThatBeganBeforeTheTimerNamesTheWholeAbsence)
{
    // Away from 09:20 to 10:00 in Berlin; the timer was started ten minutes into the absence.
    AppModel& model = modelWith({ entry("run", 1, today, 10, 100, ago(1800), 0, ago(1800)) });
    // The prompt's period runs from 2400 s ago to now, and the titles use all of it, not only the
    // part since the timer began.
    const IdlePrompt prompt { QStringLiteral("run"), { ago(2400), now() } };
    IdlePromptCard card(&model, prompt);
    card.show();
    EXPECT_EQ(child<ThemedText>(card, "question")->text(), IdleMath::question(prompt.away));
    EXPECT_EQ(child<ThemedText>(card, "question")->text(), u"Away 40 min: keep or drop?");
    EXPECT_EQ(child<QAbstractButton>(card, "dropButton")->text(), u"Drop 40 min");
    // The dependencies' locale (American English) and time zone (Berlin, where 08:20 UTC is 09:20).
    const QString explanation = child<ThemedText>(card, "explanationText")->text();
    EXPECT_TRUE(explanation.startsWith(u"No activity since 9:20")) << explanation.toStdString();
    EXPECT_TRUE(explanation.endsWith(u"AM. The timer on Project 10 kept running.")) << explanation.toStdString();
    EXPECT_EQ(child<ThemedText>(card, "explanationText")->maxLines(), 0);
    EXPECT_EQ(child<QAbstractButton>(card, "keepButton")->text(), u"Keep");
    // The visible titles are short, while the accessible names say what is kept or dropped.
    EXPECT_EQ(child<QAbstractButton>(card, "keepButton")->accessibleName(), u"Keep the time away");
    EXPECT_EQ(child<QAbstractButton>(card, "dropButton")->accessibleName(), u"Drop the time away");
}

TEST_F(IdleCard, TheCardFollowsTheEntriesAndItsPrompt)
{
    AppModel& model = modelWith({ entry("run", 1, today, 10, 100, ago(1800), 0, ago(1800)) }, {}, std::nullopt, false);
    IdlePromptCard card(&model, IdlePrompt { QStringLiteral("run"), { ago(1200), now() } });
    card.show();
    // Before start, the project shows its fallback wording. After start and a finished turn the
    // same card names the project, so it updates from the model without being rebuilt.
    EXPECT_TRUE(child<ThemedText>(card, "explanationText")->text().endsWith(u"The timer on the timer kept running."));
    model.start();
    finishTurn();
    EXPECT_TRUE(child<ThemedText>(card, "explanationText")->text().endsWith(u"The timer on Project 10 kept running."));
    card.setPrompt(IdlePrompt { QStringLiteral("run"), { ago(3600), now() } });
    // setPrompt refreshes the titles, and 3600 s shows as 1 h with no minutes part.
    EXPECT_EQ(child<QAbstractButton>(card, "dropButton")->text(), u"Drop 1 h");
    EXPECT_EQ(child<ThemedText>(card, "question")->text(), u"Away 1 h: keep or drop?");
}

TEST_F(IdleCard, TheExplanationWrapsAndIsNeverCut)
{
    AppModel& model = modelWith({});
    IdlePromptCard card(&model, IdlePrompt { QStringLiteral("gone"), { ago(1200), now() } });
    card.resize(200, 10);
    // The card's height depends on its width, so a narrower card, with more explanation lines,
    // asks for more height.
    const int narrow = card.heightForWidth(200);
    const int wide = card.heightForWidth(600);
    EXPECT_GT(narrow, wide);
    // Lines are measured at the card width less the padding on both sides. Joining them with
    // spaces gives back the whole text, so nothing is cut.
    const QStringList lines = child<ThemedText>(card, "explanationText")->lines(200 - 2 * IdlePromptCard::padding);
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(u' '), child<ThemedText>(card, "explanationText")->text());
}

TEST_F(IdleCard, TheCardIsTintedWithASealBorder)
{
    AppModel& model = modelWith({});
    IdlePromptCard card(&model, IdlePrompt { QStringLiteral("gone"), { ago(1200), now() } });
    card.resize(300, card.heightForWidth(300));
    const QImage image = render(card);
    const int middle = image.height() / 2;
    EXPECT_TRUE(near(image.pixelColor(5, middle), Palette::light().alertTint))
        << hex(image.pixelColor(5, middle)).toStdString();
    // The 1-wide border in `seal` at 55 % over the tint.
    const QColor border = image.pixelColor(0, middle);
    QColor expected;
    const QColor seal = Palette::light().seal;
    const QColor tint = Palette::light().alertTint;
    // Each channel is blended 55/45 in floating point, and the tolerance of 4 allows for rounding
    // in the render.
    expected.setRgbF(0.55 * seal.redF() + 0.45 * tint.redF(), 0.55 * seal.greenF() + 0.45 * tint.greenF(),
        0.55 * seal.blueF() + 0.45 * tint.blueF());
    EXPECT_TRUE(near(border, expected, 4)) << hex(border).toStdString() << " " << hex(expected).toStdString();
}
