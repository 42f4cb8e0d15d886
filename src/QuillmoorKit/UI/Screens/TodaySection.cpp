/*
 * Shows the day's entries under a "Today" header whose total is redrawn every 30 seconds while
 * shown. rebuild() gathers today's, recent and refused entries from the model whenever the entries
 * change, listing() decides which of them appear and in which list, and showRows() keeps one
 * EntryRow per listed entry, reusing rows by entry key. The empty text shows only with no today
 * rows and no running timer, and the "Earlier" heading only when earlier rows exist.
 */
#include "UI/Screens/TodaySection.h"

#include "App/AppModel.h"
#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "Core/LocalDate.h"
#include "UI/Kit/Divider8.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Screens/EntryRow.h"
#include "UI/Screens/Ticking.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmoor {

namespace {

// The empty-day text with a hairline along its top edge.
class EmptyDay : public QWidget {
public:
    EmptyDay()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 8, 4, 8);
        layout->addWidget(
            new ThemedText(KitBundleToken::text("Nothing tracked yet today."), Typo::detail(), &Palette::muted));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The hairline runs along the top edge across the whole width.
        Divider8::paint(painter, 0, 0, width(), Environment::palette(this));
    }
};

// Adds a vertical layout without margins or spacing to `parent` and returns it, to hold one list
// of rows.
QVBoxLayout* stack(QVBoxLayout* parent)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    parent->addLayout(layout);
    return layout;
}

} // namespace

TodaySection::Listing TodaySection::listing(const QList<LocalEntry>& todayEntries,
    const QList<LocalEntry>& recentEntries, const QList<LocalEntry>& refusedElsewhere, bool timerRunning)
{
    // Entries match by key, not by their whole contents.
    const auto listed = [](const QList<LocalEntry>& rows, const LocalEntry& entry) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](const LocalEntry& row) { return row.key == entry.key; });
    };
    Listing result;
    for (qsizetype i = 0; i < todayEntries.size(); ++i) {
        // Past the five newest, only what the service refused: it waits for the user's decision.
        if (i < todayLimit || todayEntries[i].error)
            result.today.append(todayEntries[i]);
    }
    // Recent entries fill the room up to shortDay from the front: with 1 today row and a shortDay
    // of 3, the first two recent entries.
    if (result.today.size() < shortDay) {
        const qsizetype room = shortDay - result.today.size();
        result.earlier = recentEntries.first(std::min(room, recentEntries.size()));
    }
    // Refused entries of other days follow the recent ones, each at most once by key.
    for (const LocalEntry& refused : refusedElsewhere) {
        if (!listed(result.earlier, refused))
            result.earlier.append(refused);
    }
    // A running timer counts as something tracked, so it hides the empty text.
    result.showsEmptyText = result.today.isEmpty() && !timerRunning;
    return result;
}

QList<LocalEntry> TodaySection::refusedElsewhere(
    const QList<LocalEntry>& entries, const QList<LocalEntry>& todayEntries)
{
    QList<LocalEntry> refused;
    for (const LocalEntry& entry : entries) {
        // Today's entries are looked through only for the few refused ones.
        if (!entry.error || entry.isRunning())
            continue;
        // Refused entries already in today's list are left out here, so they are not listed twice.
        const bool today = std::any_of(todayEntries.cbegin(), todayEntries.cend(),
            [&](const LocalEntry& listed) { return listed.key == entry.key; });
        if (!today)
            refused.append(entry);
    }
    // Newest created first; the stable sort keeps the given order of entries created at the same
    // time.
    std::stable_sort(refused.begin(), refused.end(),
        [](const LocalEntry& a, const LocalEntry& b) { return a.createdAt > b.createdAt; });
    return refused;
}

TodaySection::TodaySection(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_total(new ThemedText(QString(), Typo::figure(), &Palette::mutedStrong))
    , m_empty(new EmptyDay)
    , m_earlierHeading(new QWidget)
    , m_ticking(nullptr)
    , m_follower(nullptr)
{
    m_total->setObjectName(QStringLiteral("total"));
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_earlierHeading->setObjectName(QStringLiteral("earlierHeading"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 4);
    header->addWidget(new ThemedText(KitBundleToken::text("Today"), Typo::label(), &Palette::text));
    header->addStretch(1);
    m_total->setTabularDigits(true);
    m_total->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_total);
    column->addLayout(header);

    column->addWidget(m_empty);
    m_todayRows = stack(column);

    auto* heading = new QVBoxLayout(m_earlierHeading);
    heading->setContentsMargins(4, 8, 4, 4);
    heading->addWidget(new ThemedText(
        KitBundleToken::text("Earlier"), Typo::weighted(Typo::caption(), QFont::DemiBold), &Palette::muted));
    column->addWidget(m_earlierHeading);
    m_earlierRows = stack(column);

    // Hosted by the total, so it ticks only while the total is on screen; once the model is gone
    // the last text stays.
    m_ticking = new Ticking(model->dependencies(), std::chrono::seconds(30), m_total, [this](const QDateTime& at) {
        if (!m_model)
            return;
        const qint64 total = m_model->todayTotal(at);
        m_total->setText(DurationText::human(total));
        m_total->setSpokenText(
            KitBundleToken::fill(KitBundleToken::text("Today's total: %@",
                                     "VoiceOver label of the day's total (Today's total: 7 hours 20 minutes)."),
                { DurationText::spoken(total) }));
    });
    // Each entriesChanged of the model rebuilds the lists.
    m_follower = new ModelFollower(this, [this] { rebuild(); });
    m_follower->follow(model, &AppModel::entriesChanged);
    rebuild();
}

TodaySection::~TodaySection() = default;

void TodaySection::rebuild()
{
    if (!m_model)
        return;
    // Past the five newest, today's list holds only what the service refused: the few refused
    // entries are found apart, rather than every entry of a long day copied and sorted.
    QList<LocalEntry> todayEntries = m_model->todayEntries(todayLimit);
    const AppDependencies& dependencies = m_model->dependencies();
    // The day comes from the dependencies' time zone and clock, so a fixed clock gives the same
    // day as the model.
    const QString day = LocalDate::today(dependencies.timeZone, dependencies.clock());
    QList<LocalEntry> elsewhere;
    for (const LocalEntry& refused : refusedElsewhere(m_model->entries(), todayEntries))
        (refused.spentDate == day ? todayEntries : elsewhere).append(refused);
    // Earlier entries show only on a short day.
    const QList<LocalEntry> recent = todayEntries.size() < shortDay ? m_model->recentEntries() : QList<LocalEntry>();
    m_listing = listing(todayEntries, recent, elsewhere, m_model->running().has_value());
    m_empty->setVisible(m_listing.showsEmptyText);
    showRows(m_todayRows, m_today, m_listing.today, false);
    m_earlierHeading->setVisible(!m_listing.earlier.isEmpty());
    showRows(m_earlierRows, m_earlier, m_listing.earlier, true);
    // The total depends on the entries, so it is redrawn now rather than at the next tick.
    m_ticking->refresh();
}

void TodaySection::showRows(
    QVBoxLayout* layout, QList<EntryRow*>& rows, const QList<LocalEntry>& entries, bool showsDate)
{
    // A row stays with its entry while the entry is listed; rows of entries that left go later,
    // since the click that removed them may still be running in one of them.
    QList<EntryRow*> old = rows;
    rows.clear();
    for (const LocalEntry& entry : entries) {
        const auto same
            = std::find_if(old.begin(), old.end(), [&](EntryRow* row) { return row->entry().key == entry.key; });
        EntryRow* row = nullptr;
        if (same != old.end()) {
            row = *same;
            old.erase(same);
            row->setEntry(entry);
        } else {
            row = new EntryRow(m_model, entry, showsDate, this);
        }
        rows.append(row);
        // Removing and adding again puts the rows in the layout in the order of `entries`.
        layout->removeWidget(row);
        layout->addWidget(row);
        // A row made after the section was shown needs showing itself.
        row->setVisible(true);
    }
    // Rows whose entries are no longer listed are left to WidgetRemoval::later().
    for (EntryRow* row : old)
        WidgetRemoval::later(row, layout);
}

QList<EntryRow*> TodaySection::rows() const
{
    // Today's rows first, then the earlier ones.
    return m_today + m_earlier;
}

} // namespace quillmoor
