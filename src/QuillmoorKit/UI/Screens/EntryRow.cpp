/*
 * Builds one row of the entry list: a text column (project, detail, optional error) beside a
 * fixed-size duration and two action buttons, of which only one is visible, chosen by whether the
 * entry carries an error. The constructor lays out the widgets and wires the buttons, then
 * showEntry() fills every text, spoken name and tooltip from m_entry; setEntry() reruns that only
 * for a copy that differs. restart() and remove() hand a copy of the entry to the model through a
 * guarded pointer, and paintEvent draws only the divider at the top.
 */
#include "UI/Screens/EntryRow.h"

#include "App/AppModel.h"
#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "Core/LocalDate.h"
#include "UI/Kit/Accessibility.h"
#include "UI/Kit/Divider8.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/SystemSymbol.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quillmoor {

namespace {

// A 28 × 28 `surface` square (radius 7) with a hairline border and the play symbol in `ink`.
class RestartButton : public PressableButton {
public:
    static constexpr int side = 28;

    explicit RestartButton(QWidget* parent = nullptr)
        : PressableButton(parent)
    {
        // The square's side comes from the `side` constant, so the 28 used for layout and painting
        // stays in one place.
        setFixedSize(side, side);
        // The ring's radius 7 matches the square's corner radius.
        setFocusRing({ &Palette::ink, 7 });
    }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override
    {
        const QRectF bounds(rect());
        RoundedShape::fill(painter, bounds, 7, palette.surface);
        // The border is `lineControl` at 60 % opacity, stroked 0.5 inside the bounds so it never
        // spills past the 28 × 28 square.
        QColor border = palette.lineControl;
        border.setAlphaF(0.6);
        RoundedShape::strokeInside(painter, bounds, 7, border, 0.5);
        const qreal symbol = 10;
        // The 10-point symbol is centred: for bounds of 28 × 28 the centre is (14, 14), so it is
        // drawn in (9, 9, 10, 10).
        SystemSymbol::paint(painter, SystemSymbol::Kind::PlayFill,
            QRectF(bounds.center().x() - symbol / 2, bounds.center().y() - symbol / 2, symbol, symbol), palette.ink,
            QFont::Bold);
    }
};

// A tooltip takes a text that looks like markup ("<Code> review") for rich text: such a text goes
// in escaped, so the project name reads as it is.
QString verbatimToolTip(const QString& text)
{
    // Qt::mightBeRichText is a guess from the text's shape; a text it takes as plain goes out
    // unchanged. "<Code> review" becomes "&lt;Code&gt; review" inside a pre-wrap paragraph, which
    // keeps its spaces as typed.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

// The children are made without a parent and are taken over by this widget once the row layout,
// installed on it, holds them. Both buttons are always added; showEntry() picks which one shows.
EntryRow::EntryRow(AppModel* model, const LocalEntry& entry, bool showsDate, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_entry(entry)
    , m_showsDate(showsDate)
    , m_project(new ThemedText(QString(), Typo::bodyStrong(), &Palette::text))
    , m_detail(new ThemedText(QString(), Typo::detail(), &Palette::muted))
    , m_error(new ThemedText(QString(), Typo::caption(), &Palette::seal, 2))
    , m_duration(new ThemedText(QString(), Typo::figure(), &Palette::text))
    , m_restart(new RestartButton)
    , m_remove(new TextButton(
          KitBundleToken::text("Remove"), Typo::weighted(Typo::caption(), QFont::DemiBold), &Palette::seal))
{
    m_detail->setObjectName(QStringLiteral("detail"));
    m_error->setObjectName(QStringLiteral("error"));
    m_duration->setObjectName(QStringLiteral("duration"));
    m_remove->setObjectName(QStringLiteral("removeButton"));
    // Expanding across, so the row fills the list's width and the text column takes what is left.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // One named element for screen readers; its buttons stay reachable.
    Accessibility::setRole(this, QAccessible::Grouping);
    // Tabular digits keep the duration's width still as its minutes change.
    m_duration->setTabularDigits(true);
    // Fixed, so the duration keeps its full width while the text column (stretch 1 below) gives
    // way.
    m_duration->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_project);
    texts->addWidget(m_detail);
    texts->addWidget(m_error);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(8);
    row->addLayout(texts, 1);
    row->addWidget(m_duration, 0, Qt::AlignVCenter);
    row->addWidget(m_restart, 0, Qt::AlignVCenter);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);

    connect(m_restart, &QAbstractButton::clicked, this, &EntryRow::restart);
    connect(m_remove, &QAbstractButton::clicked, this, &EntryRow::remove);
    // Fills the texts before the row is first shown.
    showEntry();
}

void EntryRow::setEntry(const LocalEntry& entry)
{
    // The section hands every listed entry over again whenever any entry changed.
    if (entry == m_entry)
        return;
    // Stored before showEntry(), which reads only m_entry.
    m_entry = entry;
    showEntry();
}

void EntryRow::showEntry()
{
    const LocalEntry& entry = m_entry;
    m_project->setText(entry.projectName);
    m_detail->setText(detailText(entry, m_showsDate));
    // Cut short, the line loses some of its client and task rather than its day.
    m_detail->setKeptEnd(m_showsDate ? dateEnd(entry) : QString());
    // entry.error is optional; its presence also decides below which of the two buttons shows.
    m_error->setTextIfAny(entry.error);
    m_duration->setText(DurationText::hm(entry.seconds));
    m_duration->setSpokenText(DurationText::spoken(entry.seconds));
    setAccessibleName(accessibleLabel(entry, m_showsDate));
    // Exactly one button is visible: play for an entry without an error, "Remove" for one with an
    // error.
    m_restart->setVisible(!entry.error);
    m_remove->setVisible(entry.error.has_value());
    // The project name fills the %@ of the localized phrase, giving for example "Start a timer for
    // Design".
    const QString start = KitBundleToken::fill(
        KitBundleToken::text("Start a timer for %@", "Play button of an entry row: starts a timer for that project."),
        { entry.projectName });
    m_restart->setAccessibleName(start);
    // The same phrase serves as tooltip, passed through verbatimToolTip because a project name may
    // look like markup.
    m_restart->setToolTip(verbatimToolTip(start));
    m_remove->setAccessibleName(
        KitBundleToken::fill(KitBundleToken::text("Remove %@ from this computer",
                                 "Button of an entry the server refused: drops it from this computer only."),
            { entry.projectName }));
}

QString EntryRow::detailText(const LocalEntry& entry, bool showsDate)
{
    // Without the date the line is the entry's own detail; with it, dateEnd() is appended, the
    // same end that showEntry() keeps uncut.
    if (!showsDate)
        return entry.detail();
    return entry.detail() + dateEnd(entry);
}

QString EntryRow::dateEnd(const LocalEntry& entry)
{
    // The separator is a middle dot (U+00B7) with a space on each side, followed by the day's
    // short label.
    return QStringLiteral(" \u00B7 ") + LocalDate::shortLabel(entry.spentDate);
}

QString EntryRow::accessibleLabel(const LocalEntry& entry, bool showsDate)
{
    // The three %@ are filled in order: project, detail line (with the date when shown), spoken
    // duration.
    return KitBundleToken::fill(
        KitBundleToken::text("Entry: %@, %@, %@",
            "Screen-reader name of an entry row: project; client and task (and the day when shown); duration."),
        { entry.projectName, detailText(entry, showsDate), DurationText::spoken(entry.seconds) });
}

void EntryRow::restart()
{
    // The model changes the entries before it returns, and the list may drop this row meanwhile.
    const LocalEntry entry = m_entry;
    // The guarded pointer is copied first; once the model is gone it reads null and the click does
    // nothing.
    if (const QPointer<AppModel> model = m_model)
        model->restart(entry);
}

void EntryRow::remove()
{
    const LocalEntry entry = m_entry;
    // Works like restart(): the entry was copied above and the model is called only while it still
    // exists.
    if (const QPointer<AppModel> model = m_model)
        model->discard(entry);
}

void EntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The hairline runs along y = 0 across the full width; the children paint themselves on top.
    Divider8::paint(painter, 0, 0, width(), Environment::palette(this));
}

} // namespace quillmoor
