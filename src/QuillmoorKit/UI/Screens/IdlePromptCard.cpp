/*
 * Draws the away-time question card and sends the user's answer to the model. The constructor lays
 * out a heading (moon and question), the explanation and two buttons with equal stretch, wires
 * Keep and Drop to resolve(), and has a ModelFollower rerun refresh() when the entries change.
 * refresh() rebuilds every text from m_prompt and the model's entries through the static helpers,
 * and setPrompt() swaps the prompt and refreshes. paintEvent fills the rounded tint and its border
 * behind the children.
 */
#include "UI/Screens/IdlePromptCard.h"

#include "App/AppModel.h"
#include "Core/DurationText.h"
#include "Core/IdleMath.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/Accessibility.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/SystemSymbol.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Kit/WideButton.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmoor {

namespace {

// The drop button: its title in the label font and `onSeal` on a `sealFill` rounded rectangle
// (radius 8), as wide as offered and at least 32 high.
class DropButton : public WideButton {
public:
    explicit DropButton(QWidget* parent = nullptr)
        : WideButton(QString(), 32, parent)
    {
        // The focus ring uses `onSeal`, the title's colour, so it shows against the `sealFill`
        // background.
        setFocusRing({ &Palette::onSeal, 5, 3 });
    }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override
    {
        const QRectF bounds(rect());
        RoundedShape::fill(painter, bounds, 8, palette.sealFill);
        // The title is inset 8 on each side within the filled rectangle.
        paintTitle(painter, bounds.adjusted(8, 0, -8, 0), Typo::label(), palette.onSeal);
    }
};

} // namespace

// The button's title starts empty; refresh() sets it from the absence's length.
IdlePromptCard::IdlePromptCard(AppModel* model, const IdlePrompt& prompt, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_prompt(prompt)
    , m_question(new ThemedText(QString(), Typo::label(), &Palette::text, 0))
    , m_explanation(new ThemedText(QString(), Typo::detail(), &Palette::mutedStrong, 0))
    , m_keep(new SecondaryButton(KitBundleToken::text("Keep")))
    , m_drop(new DropButton)
{
    m_question->setObjectName(QStringLiteral("question"));
    m_explanation->setObjectName(QStringLiteral("explanationText"));
    m_keep->setObjectName(QStringLiteral("keepButton"));
    m_drop->setObjectName(QStringLiteral("dropButton"));
    Accessibility::setRole(this, QAccessible::Grouping);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(
        new SystemSymbol(SystemSymbol::Kind::MoonZzzFill, 13, QFont::DemiBold, &Palette::seal), 0, Qt::AlignVCenter);
    heading->addWidget(m_question, 1, Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_keep, 1, Qt::AlignVCenter);
    // Equal stretch 1 on both buttons makes them share the width evenly.
    buttons->addWidget(m_drop, 1, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    column->addLayout(heading);
    column->addWidget(m_explanation);
    column->addLayout(buttons);

    m_keep->setAccessibleName(KitBundleToken::text("Keep the time away"));
    m_drop->setAccessibleName(KitBundleToken::text("Drop the time away"));
    // Keep answers false and Drop answers true to the model's question.
    connect(m_keep, &QAbstractButton::clicked, this, [this] { resolve(false); });
    connect(m_drop, &QAbstractButton::clicked, this, [this] { resolve(true); });
    auto* follower = new ModelFollower(this, [this] { refresh(); });
    // The explanation names the project from the model's entries, so they are followed.
    follower->follow(model, &AppModel::entriesChanged);
    refresh();
}

void IdlePromptCard::setPrompt(const IdlePrompt& prompt)
{
    m_prompt = prompt;
    refresh();
}

void IdlePromptCard::refresh()
{
    if (!m_model)
        return;
    const AppDependencies& dependencies = m_model->dependencies();
    m_question->setText(IdleMath::question(m_prompt.away));
    // The time comes from the model's locale and time zone; the project from the entry whose key
    // the prompt holds.
    m_explanation->setText(explanation(sinceText(m_prompt.away.start, dependencies.locale, dependencies.timeZone),
        projectName(m_model->entries(), m_prompt.entryKey)));
    // The title follows the prompt's absence, so a new prompt also renames the button.
    m_drop->setText(dropTitle(m_prompt.away));
}

QString IdlePromptCard::projectName(const QList<LocalEntry>& entries, const QString& entryKey)
{
    // Only the first entry with the key counts; later ones with the same key are ignored.
    const auto found
        = std::find_if(entries.cbegin(), entries.cend(), [&](const LocalEntry& e) { return e.key == entryKey; });
    if (found != entries.cend())
        return found->projectName;
    // With no entry of that key, the phrase "the timer" takes the project's place.
    return KitBundleToken::text("the timer",
        "Stands in for the project name when the entry is gone: No activity since 15:17. The timer on the timer kept "
        "running.");
}

QString IdlePromptCard::sinceText(const QDateTime& start, const QLocale& locale, const QTimeZone& timeZone)
{
    // The instant is moved into `timeZone` before its time of day is taken, so the hour shown is
    // local to that zone, not the one the QDateTime was made in.
    return locale.toString(start.toTimeZone(timeZone).time(), QLocale::ShortFormat);
}

// An end 2 400 500 ms after the start gives 2400; an end 2 s before the start gives -2, which
// becomes 0.
qint64 IdlePromptCard::awaySeconds(const AwayPeriod& away)
{
    // Whole seconds, the part of a second cut off.
    return std::max<qint64>(0, away.start.msecsTo(away.end) / 1000);
}

QString IdlePromptCard::explanation(const QString& since, const QString& project)
{
    return KitBundleToken::fill(
        KitBundleToken::text("No activity since %@. The timer on %@ kept running.",
            "Away-time card: when the computer was last used (15:17), then the project of the running timer."),
        { since, project });
}

QString IdlePromptCard::dropTitle(const AwayPeriod& away)
{
    // For 2400 seconds the %@ is DurationText::human(2400), giving for example "Drop 40 min".
    return KitBundleToken::fill(
        KitBundleToken::text("Drop %@", "Away-time card button: drops the whole absence (Drop 40 min)."),
        { DurationText::human(awaySeconds(away)) });
}

// The guarded pointer is copied first; once the model is gone it reads null and the answer is
// dropped.
void IdlePromptCard::resolve(bool drop)
{
    // Answering clears the prompt, and the screen or the panel may remove this card meanwhile.
    if (const QPointer<AppModel> model = m_model)
        model->resolveIdle(drop);
}

void IdlePromptCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    // Antialiasing keeps the radius-10 corners smooth.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    RoundedShape::fill(painter, bounds, radius, palette.alertTint);
    // The border is `seal` at 55 % opacity, one pixel wide and stroked inside the bounds.
    QColor border = palette.seal;
    border.setAlphaF(0.55);
    RoundedShape::strokeInside(painter, bounds, radius, border, 1);
}

} // namespace quillmoor
