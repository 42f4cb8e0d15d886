#include "UI/Screens/PopoverWindow.h"

#include "Core/Shortcuts.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/Logging.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/PanelController.h"
#include "UI/Screens/PopoverView.h"

#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QShortcut>

#include <algorithm>

namespace quillmoor {

PopoverWindow::PopoverWindow(AppModel* model, QObject* parent)
    : QObject(parent)
    , m_window(new FloatingPanel)
    , m_view(new PopoverView(model, m_window))
{
    m_window->setAcceptsKey(true);
    m_window->setClosesOnClickOutside(true);
    m_window->setWindowTitle(QStringLiteral("Quillmoor"));
    QPointer<PopoverWindow> self(this);
    m_window->onCancel = [self] {
        if (self)
            self->hide();
    };
    m_window->installEventFilter(this);
    m_view->installEventFilter(this);
    auto* quickAdd = new QShortcut(QKeySequence(Shortcuts::quickAdd), m_window);
    connect(quickAdd, &QShortcut::activated, this, &PopoverWindow::quickAddRequested);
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
    if (m_closedByFocus.isValid() && m_closedByFocus.elapsed() < reopenGuardMs) {
        m_closedByFocus.invalidate();
        return;
    }
    open(anchor);
}

void PopoverWindow::otherWindowClosed()
{
    m_handBack.otherWindowClosed();
}

void PopoverWindow::open(const QRect& anchor)
{
    m_closedByFocus.invalidate();
    const bool opening = !m_window->isVisible();
    if (opening)
        m_handBack.opened();
    const QPoint cursor = QCursor::pos();
    m_available
        = m_availableOverride.value_or(PanelController::visibleFrameAt(anchor.isEmpty() ? cursor : anchor.center()));
    m_view->setHeightLimit(room(anchor, m_available));
    // The views followed nothing while the window was closed: they catch up before it is measured.
    ModelFollower::catchUpWithin(m_view);
    // The content's height as it will be shown. Layouts of a hidden window do not pass their
    // changes up (a banner that came while it was closed): drop every cached size first, so the
    // window is placed once, at its final size, rather than resized again after it has mapped.
    for (QWidget* widget : m_view->findChildren<QWidget*>())
        widget->updateGeometry();
    if (m_view->layout()) {
        m_view->layout()->invalidate();
        m_view->layout()->activate();
    }
    const QSize size(PopoverView::width, contentHeight());
    m_placement = place(anchor, cursor, size, m_available);
    m_anchoredEdge = m_placement.opensDownwards ? m_placement.topLeft.y() : m_placement.topLeft.y() + size.height();
    applyFrame(QRect(m_placement.topLeft, size));
    if (opening)
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (opening)
        Q_EMIT opened();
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

bool PopoverWindow::isPopup() const
{
    return m_window->windowType() == Qt::Popup;
}

PopoverWindow::Placement PopoverWindow::place(
    const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available)
{
    const QPoint point = anchor.isEmpty() ? cursor : anchor.center();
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
    return { { x, y }, downwards };
}

int PopoverWindow::room(const QRect& anchor, const QRect& available)
{
    if (anchor.isEmpty())
        return available.height() - 2 * gap;
    const QPoint point = anchor.center();
    if (point.y() < available.center().y())
        return available.bottom() + 1 - gap - std::max(anchor.bottom() + 1 + gap, available.top());
    return std::min(anchor.top() - gap, available.bottom() + 1) - available.top() - gap;
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowDeactivate && m_window->isVisible() && !m_hiding) {
        // The window manager handing the keyboard back to the window before the one that closed,
        // not the user going elsewhere.
        if (m_handBack.tookBack(m_window))
            return QObject::eventFilter(watched, event);
        m_closedByFocus.start();
        hide();
    } else if (watched == m_window && event->type() == QEvent::Hide && !m_hiding) {
        // A popup that Qt closed on a click outside it: that click may be the one on the icon.
        m_closedByFocus.start();
    } else if (watched == m_window && event->type() == QEvent::Show && event->spontaneous()
        && m_window->geometry() != m_frame && m_frame.isValid()) {
        // Mapped where the window manager chose rather than where it was asked to go.
        qCDebug(lcUi) << "Popover mapped at" << m_window->geometry() << "instead of" << m_frame << "; moving it";
        m_window->move(m_frame.topLeft());
    } else if (event->type() == QEvent::LayoutRequest) {
        // The view's content changed its size (the view's own layout), or the view's hints did.
        fitToContent();
    }
    return QObject::eventFilter(watched, event);
}

int PopoverWindow::contentHeight() const
{
    const int height = m_view->heightForWidth(PopoverView::width);
    return height >= 0 ? height : m_view->sizeHint().height();
}

void PopoverWindow::fitToContent()
{
    const int height = contentHeight();
    if (height == m_window->height() && height == m_view->height())
        return;
    if (!m_window->isVisible()) {
        // Placed anew when it opens.
        m_view->setGeometry(0, 0, PopoverView::width, height);
        m_window->setFixedSize(PopoverView::width, height);
        return;
    }
    int top = m_placement.opensDownwards ? m_anchoredEdge : m_anchoredEdge - height;
    top = std::max(m_available.top(), std::min(top, m_available.bottom() + 1 - height));
    applyFrame(QRect(QPoint(m_window->x(), top), QSize(PopoverView::width, height)));
}

void PopoverWindow::applyFrame(const QRect& frame)
{
    m_frame = frame;
    m_view->setGeometry(QRect(QPoint(0, 0), frame.size()));
    m_window->setFixedSize(frame.size());
    m_window->setGeometry(frame);
}

} // namespace quillmoor
