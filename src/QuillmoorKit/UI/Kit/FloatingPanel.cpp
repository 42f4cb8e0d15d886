#include "UI/Kit/FloatingPanel.h"

#include "UI/Kit/Accessibility.h"
#include "UI/Kit/FocusOrder.h"
#include "UI/Theme/Windowing.h"

#include <QKeyEvent>
#include <QWindow>

namespace quillmoor {

FloatingPanel::FloatingPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Also while it is a popup window (the popover on X11).
    Accessibility::keepInApplication(this);
    applyFlags();
}

void FloatingPanel::setAcceptsKey(bool acceptsKey)
{
    if (acceptsKey == m_acceptsKey)
        return;
    m_acceptsKey = acceptsKey;
    applyFlags();
}

void FloatingPanel::setClosesOnClickOutside(bool closes)
{
    if (closes == m_closesOnClickOutside)
        return;
    m_closesOnClickOutside = closes;
    applyFlags();
}

void FloatingPanel::applyFlags()
{
    const bool popup = m_closesOnClickOutside && Windowing::popupsTakeOutsideClicks();
    Qt::WindowFlags flags = (popup ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::NoDropShadowWindowHint;
    if (!m_acceptsKey)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating, !m_acceptsKey);
}

bool FloatingPanel::focusNextPrevChild(bool next)
{
    return FocusOrder::move(this, next);
}

void FloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The action may hide this panel and drop the view that saw the key: run a copy.
    if (const auto cancel = onCancel)
        cancel();
}

void FloatingPanel::showEvent(QShowEvent* event)
{
    // A spontaneous show event reports the mapping that has happened already. Window managers
    // forget the request when a window is withdrawn, so it is made at every show.
    if (!event->spontaneous() && windowHandle())
        Windowing::floatOverEveryDesktop(*windowHandle());
    QWidget::showEvent(event);
}

} // namespace quillmoor
