/*
 * Owns one FloatingPanel, made at the first show and deleted with the controller. show() puts a
 * view in it, sizes it to the view's fixed size or the size given, places it on the screen under
 * the cursor and raises it; hide() takes it off screen and schedules the view's removal. An event
 * filter on the panel hides it on deactivation unless the keyboard hand-back claims the loss,
 * emits activated(), and resizes to follow the view's layout.
 */
#include "UI/Kit/PanelController.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/WidgetRemoval.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmoor {

PanelController::PanelController(Placement placement, bool takesKey, bool hidesWhenInactive, QObject* parent)
    : QObject(parent)
    , m_placement(placement)
    , m_takesKey(takesKey)
    , m_hidesWhenInactive(hidesWhenInactive)
{
}

PanelController::~PanelController()
{
    if (!m_panel)
        return;
    // Closing an active panel deactivates it: no hiding half-destroyed.
    m_panel->removeEventFilter(this);
    // m_panel is cleared before the delete, so isVisible() is false while the panel is destroyed.
    delete std::exchange(m_panel, nullptr);
}

void PanelController::show(QWidget* content, const QSize& size)
{
    if (!m_panel)
        m_panel = makePanel();
    // Any previous view is scheduled for removal before the new one is added.
    dropContent();
    m_content = content;
    content->setParent(m_panel);
    m_panel->layout()->addWidget(content);
    content->show();
    // Stored before sizeFor, which falls back on it when the view fixes no size.
    m_size = size;
    const QSize shown = sizeFor(content);
    m_panel->setFixedSize(shown);
    m_panel->move(origin(m_placement, shown, visibleFrameAt(QCursor::pos())));
    // Only a show from hidden counts as opening, so showing over a visible panel does not restart
    // the hand-back's timer.
    if (!m_panel->isVisible())
        m_handBack.opened();
    m_panel->show();
    m_panel->raise();
    if (m_takesKey)
        m_panel->activateWindow();
}

void PanelController::hide()
{
    if (!m_panel)
        return;
    const bool wasVisible = m_panel->isVisible();
    // Hiding the active panel takes the keyboard from it: that is no loss to act on.
    m_hiding = true;
    m_panel->hide();
    m_hiding = false;
    dropContent();
    // Emitted only when the panel was on screen, so a second hide() stays silent.
    if (wasVisible)
        Q_EMIT hidden();
}

bool PanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QPoint PanelController::origin(Placement placement, const QSize& size, const QRect& visibleFrame)
{
    const QRectF v(visibleFrame);
    QPointF corner;
    switch (placement) {
    case Placement::TopTrailing:
        // Example: visible frame (0, 25, 1440x875), width 600: x = 1440 - 600 - 16 = 824, y = 33.
        corner = { v.right() - size.width() - 16, v.top() + 8 };
        break;
    case Placement::Spotlight:
        // Example: visible frame (0, 0, 1440x900), width 600: x = 720 - 300 = 420, y = 225.
        corner = { v.center().x() - size.width() * 0.5, v.top() + v.height() * 0.25 };
        break;
    }
    return { static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y())) };
}

QRect PanelController::visibleFrameAt(
    const QList<ScreenArea>& screens, std::optional<qsizetype> primary, const QPoint& point)
{
    for (const ScreenArea& screen : screens) {
        if (screen.frame.contains(point))
            return screen.visibleFrame;
    }
    // A primary index outside the list is ignored.
    if (primary && *primary >= 0 && *primary < screens.size())
        return screens[*primary].visibleFrame;
    if (!screens.isEmpty())
        return screens.constFirst().visibleFrame;
    return fallbackFrame;
}

bool PanelController::eventFilter(QObject* watched, QEvent* event)
{
    // m_hiding keeps the deactivation that hide() itself causes from reentering here.
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate && m_hidesWhenInactive && isVisible()
        && !m_hiding) {
        if (!m_handBack.tookBack(m_panel))
            hide();
    } else if (watched == m_panel && event->type() == QEvent::WindowActivate && isVisible())
        Q_EMIT activated();
    else if (watched == m_panel && event->type() == QEvent::LayoutRequest && m_content)
        followContent();
    return QObject::eventFilter(watched, event);
}

QSize PanelController::sizeFor(const QWidget* content) const
{
    const QSize fixed = content->minimumSize();
    // A view sets the size only when its minimum equals its maximum and is non-empty.
    return fixed == content->maximumSize() && !fixed.isEmpty() ? fixed : m_size;
}

void PanelController::followContent()
{
    const QSize size = sizeFor(m_content);
    if (size == m_panel->size())
        return;
    m_panel->setFixedSize(size);
    if (!m_panel->isVisible())
        return;
    // The top edge stays; a panel that would run off the bottom of its screen moves up.
    const QRect available = visibleFrameAt(m_panel->geometry().center());
    QPoint topLeft = m_panel->pos();
    // Example: frame top 25, bottom 899, height 500 at y 600: min(600, 400) = 400, then max(25,
    // 400) = 400.
    topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - size.height())));
    m_panel->move(topLeft);
}

FloatingPanel* PanelController::makePanel()
{
    auto* panel = new FloatingPanel();
    panel->setAcceptsKey(m_takesKey);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<PanelController> controller(this);
    panel->onCancel = [controller] {
        if (controller)
            controller->hide();
    };
    panel->installEventFilter(this);
    return panel;
}

void PanelController::dropContent()
{
    if (!m_content)
        return;
    QWidget* content = m_content;
    // Cleared first, so the filter sees no view.
    m_content = nullptr;
    // Later: the view may be the one whose key or click is hiding the panel.
    WidgetRemoval::later(content, m_panel->layout());
}

QRect PanelController::visibleFrameAt(const QPoint& point)
{
    QList<ScreenArea> areas;
    std::optional<qsizetype> primary;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = areas.size();
        areas.append({ screen->geometry(), screen->availableGeometry() });
    }
    return visibleFrameAt(areas, primary, point);
}

} // namespace quillmoor
