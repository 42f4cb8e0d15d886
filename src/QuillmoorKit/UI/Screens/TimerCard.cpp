#include "UI/Screens/TimerCard.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "Core/TimerMath.h"
#include "UI/Kit/Accessibility.h"
#include "UI/Kit/ClockText.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/Ticking.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmoor {

namespace {

// A `timerButton` square (radius 8) holding a small `timerButtonStop` square (radius 2.5).
class StopButton : public PressableButton {
public:
    explicit StopButton(QWidget* parent)
        : PressableButton(parent)
    {
        setFixedSize(TimerCard::stopSide, TimerCard::stopSide);
        // Inside the light square: around it, `ink` would vanish into the card's `inkFill`.
        setFocusRing({ &Palette::timerButtonStop, 6, 2 });
        const QString label = KitBundleToken::text("Stop the timer");
        setAccessibleName(label);
        setToolTip(label);
    }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override
    {
        const QRectF bounds(rect());
        RoundedShape::fill(painter, bounds, 8, palette.timerButton);
        RoundedShape::fill(
            painter, QRectF(bounds.center() - QPointF(5, 5), QSizeF(10, 10)), 2.5, palette.timerButtonStop);
    }
};

const QFont& smallFont()
{
    static const QFont font = Typo::system(12);
    return font;
}

} // namespace

TimerCard::TimerCard(AppModel* model, const LocalEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_entry(entry)
    , m_project(new ThemedText(entry.projectName, Typo::title(), &Palette::onInk, 2))
    , m_detail(new ThemedText(entry.detail(), smallFont(), &Palette::onInkMuted, 2))
    , m_notes(new ThemedText(entry.notes, smallFont(), &Palette::onInkMuted, 2))
    , m_clock(new ClockText)
    , m_stop(new StopButton(nullptr))
    , m_ticking(nullptr)
{
    m_project->setObjectName(QStringLiteral("projectLabel"));
    m_detail->setObjectName(QStringLiteral("detailLabel"));
    m_notes->setObjectName(QStringLiteral("notes"));
    Accessibility::setRole(this, QAccessible::Grouping);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The names have the card's whole width (two lines each at most), the clock and the stop
    // button the row under them: beside a clock of many hours an ordinary name would be cut short.
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_project);
    names->addWidget(m_detail);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_clock, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    column->addLayout(names);
    column->addLayout(row);
    column->addWidget(m_notes);

    connect(m_stop, &QAbstractButton::clicked, this, &TimerCard::stop);
    // The clock reads the entry the card holds at each tick, so setEntry() needs no new timer.
    const auto tick = [this](const QDateTime& at) {
        m_clock->setSeconds(TimerMath::elapsed(m_entry.seconds, m_entry.runningSince, at));
    };
    m_ticking = new Ticking(model->dependencies(), std::chrono::seconds(1), m_clock, tick);
    setEntry(entry);
}

TimerCard::~TimerCard() = default;

void TimerCard::setEntry(const LocalEntry& entry)
{
    m_entry = entry;
    m_project->setText(entry.projectName);
    m_detail->setText(entry.detail());
    m_notes->setText(entry.notes);
    m_notes->setVisible(!entry.notes.isEmpty());
    setAccessibleName(accessibleLabel(entry));
    m_ticking->refresh();
}

QString TimerCard::accessibleLabel(const LocalEntry& entry)
{
    return KitBundleToken::fill(KitBundleToken::text("Timer running on %@, %@",
                                    "VoiceOver label of the running timer card: project, then client and task."),
        { entry.projectName, entry.detail() });
}

void TimerCard::stop()
{
    // Stopping takes the running entry away, and the screen may remove this card meanwhile.
    if (const QPointer<AppModel> model = m_model)
        model->stopTimer();
}

void TimerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    RoundedShape::fill(painter, QRectF(rect()), radius, Environment::palette(this).inkFill);
}

} // namespace quillmoor
