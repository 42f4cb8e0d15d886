#include "UI/Screens/PopoverView.h"

#include "Core/KitBundleToken.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/SignInView.h"
#include "UI/Screens/StatusMenu.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QCoreApplication>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quillmoor {

namespace {

// The phases that share one screen show the same kind of screen.
int screenKind(AppModel::Phase phase)
{
    switch (phase) {
    case AppModel::Phase::Loading:
        return 0;
    case AppModel::Phase::SignedOut:
    case AppModel::Phase::SigningIn:
        return 1;
    case AppModel::Phase::Ready:
        return 2;
    }
    return 0;
}

} // namespace

PopoverView::PopoverView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_quitAction([] { QCoreApplication::quit(); })
{
    setFixedWidth(width);
    // The keys of the tray menu's Quit (every desktop's Quit keys are Ctrl+Q, but not every Qt theme says so).
    auto* quit = new QShortcut(StatusMenu::keyEquivalent(StatusMenu::Entry::Quit, false), this);
    connect(quit, &QShortcut::activated, this, [this] {
        // The action may end everything, this view included: run a copy.
        if (const auto action = m_quitAction)
            action();
    });
    // The window's one container: screen readers name it after the app, like the window.
    setAccessibleName(QStringLiteral("Quillmoor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(8);
    connect(model, &AppModel::phaseChanged, this, &PopoverView::showPhase);
    showPhase();
}

void PopoverView::showPhase()
{
    if (!m_model)
        return;
    const AppModel::Phase phase = m_model->phase();
    if (m_screen && screenKind(phase) == screenKind(m_screenPhase)) {
        m_screenPhase = phase;
        return;
    }
    if (m_screen) {
        // Later: the phase may change from inside a click on the old screen.
        WidgetRemoval::later(m_screen);
    }
    switch (phase) {
    case AppModel::Phase::Loading: {
        auto* line = new ThemedText(KitBundleToken::text("Opening Quillmoor…"), Typo::body(), &Palette::muted, 1, this);
        line->setAlignment(Qt::AlignHCenter);
        line->setMinimumHeight(loadingHeight);
        m_screen = line;
        break;
    }
    case AppModel::Phase::SignedOut:
    case AppModel::Phase::SigningIn:
        m_screen = new SignInView(m_model, this);
        break;
    case AppModel::Phase::Ready:
        m_screen = new ReadyView(m_model, this);
        break;
    }
    m_screenPhase = phase;
    applyHeightLimit();
    // Any height beyond what the screen asks for stays below it.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_screen, 0, Qt::AlignTop);
}

void PopoverView::setQuitAction(std::function<void()> quit)
{
    m_quitAction = std::move(quit);
}

void PopoverView::setHeightLimit(std::optional<int> limit)
{
    if (limit == m_heightLimit)
        return;
    m_heightLimit = limit;
    applyHeightLimit();
}

void PopoverView::applyHeightLimit()
{
    if (auto* ready = qobject_cast<ReadyView*>(m_screen))
        ready->setHeightLimit(m_heightLimit ? std::optional(*m_heightLimit - 2 * inset) : std::nullopt);
}

void PopoverView::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.popover);
    // The desktop draws no frame around the window: a hairline keeps it apart from what is behind.
    painter.setPen(QPen(palette.line, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window system's report of a mapping, not a new opening.
    if (!event->spontaneous() && m_model)
        m_model->appeared();
}

} // namespace quillmoor
