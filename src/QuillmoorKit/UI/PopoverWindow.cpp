/*
 * Shows the popover view in a floating panel beside an anchor rectangle, or the cursor when the
 * anchor is empty. It opens downwards from the upper half of the visible area and upwards from the
 * lower half. The event filter hides the panel when it loses activation and refits it to the
 * view's height on layout requests. A toggle that arrives just after such a focus-loss close
 * leaves it closed instead of reopening it.
 */
#include "UI/PopoverWindow.h"

#include "UI/FloatingPanel.h"
#include "UI/PanelController.h"
#include "UI/PopoverView.h"

#include <QCursor>
#include <QEvent>

#include <algorithm>

namespace quillmoor {

PopoverWindow::PopoverWindow(AppModel* model, QObject* parent)
    : QObject(parent)
    , m_window(new FloatingPanel)
    , m_view(new PopoverView(model, m_window))
{
    m_window->setAcceptsKey(true);
    m_window->setWindowTitle(QStringLiteral("Quillmoor"));
    QPointer<PopoverWindow> self(this);
    // Held through a guard pointer, so a cancel arriving after this object is gone does nothing.
    m_window->onCancel = [self] {
        if (self)
            self->hide();
    };
    m_window->installEventFilter(this);
    m_view->installEventFilter(this);
}

PopoverWindow::~PopoverWindow()
{
    m_window->removeEventFilter(this);
    m_view->removeEventFilter(this);
    delete m_window;
}

void PopoverWindow::toggle(const QRect& anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    // Within reopenGuardMs of a close by deactivation, the toggle only clears the mark and stays
    // closed; the next toggle opens.
    if (m_closedByFocus.isValid() && m_closedByFocus.elapsed() < reopenGuardMs) {
        m_closedByFocus.invalidate();
        return;
    }
    open(anchor);
}

void PopoverWindow::open(const QRect& anchor)
{
    m_closedByFocus.invalidate();
    const QPoint cursor = QCursor::pos();
    const QRect available = PanelController::visibleFrameAt(anchor.isEmpty() ? cursor : anchor.center());
    const QSize size(PopoverView::width, contentHeight());
    m_placement = place(anchor, cursor, size, available);
    // The edge nearest the anchor, which fitToContent keeps fixed: the top when opening downwards,
    // otherwise the bottom.
    m_anchoredEdge = m_placement.opensDownwards ? m_placement.topLeft.y() : m_placement.topLeft.y() + size.height();
    m_view->setGeometry(QRect(QPoint(0, 0), size));
    m_window->setFixedSize(size);
    m_window->move(m_placement.topLeft);
    if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PopoverWindow::hide()
{
    // Hiding the active window deactivates it: that is no click elsewhere.
    m_hiding = true;
    m_window->hide();
    m_hiding = false;
}

bool PopoverWindow::isVisible() const
{
    return m_window->isVisible();
}

PopoverWindow::Placement PopoverWindow::place(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available)
{
    const QPoint point = anchor.isEmpty() ? cursor : anchor.center();
    // An anchor centred at y 20 in an area spanning 0 to 800 gives 20 < 400, so the panel opens
    // downwards at the anchor's bottom + 1 + gap.
    const bool downwards = point.y() < available.center().y();
    int y = 0;
    if (anchor.isEmpty())
        y = downwards ? available.top() + gap : available.bottom() + 1 - gap - size.height();
    else
        y = downwards ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    int x = point.x() - size.width() / 2;
    // Kept inside the available area, the left and top edges winning when it is too small.
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return {{x, y}, downwards};
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    // m_hiding rules out the deactivation that hide() itself causes, so only losing activation
    // elsewhere starts the reopen guard.
    if (watched == m_window && event->type() == QEvent::WindowDeactivate && m_window->isVisible() && !m_hiding) {
        m_closedByFocus.start();
        hide();
    } else if (event->type() == QEvent::LayoutRequest) {
        // The view's content changed its size (the view's own layout), or the view's hints did.
        fitToContent();
    }
    return QObject::eventFilter(watched, event);
}

int PopoverWindow::contentHeight() const
{
    const int height = m_view->heightForWidth(PopoverView::width);
    // A negative heightForWidth means the height does not depend on width, so the size hint is
    // used instead.
    return height >= 0 ? height : m_view->sizeHint().height();
}

void PopoverWindow::fitToContent()
{
    const int height = contentHeight();
    if (height == m_window->height() && height == m_view->height())
        return;
    m_view->setGeometry(0, 0, PopoverView::width, height);
    m_window->setFixedSize(PopoverView::width, height);
    // Opened upwards, the bottom stays on the anchored edge, and the top moves by the change in
    // height.
    if (m_window->isVisible() && !m_placement.opensDownwards)
        m_window->move(m_window->x(), m_anchoredEdge - height);
}

} // namespace quillmoor
