/*
 * Builds the Tab chain by walking the widget tree depth first, with each parent's children in
 * layout order, and moves the focus along it. Widgets a parent's layout holds come first, with
 * nested layouts flattened, and then its other child widgets in creation order. move rebuilds the
 * chain at every call, so sections that come and go are picked up without any stored state.
 */
#include "UI/Kit/FocusOrder.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace quillmoor::FocusOrder {

namespace {

void addLayoutWidgets(const QLayout* layout, QList<QWidget*>& out)
{
    // Sub-layouts are flattened in place, so a row inside a column keeps its position in the
    // order.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            out.append(widget);
        else if (const QLayout* inner = item->layout())
            addLayoutWidgets(inner, out);
    }
}

// The child widgets of `parent` as its layout orders them, then any it places itself.
QList<QWidget*> orderedChildren(const QWidget* parent)
{
    QList<QWidget*> ordered;
    if (const QLayout* layout = parent->layout())
        addLayoutWidgets(layout, ordered);
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !ordered.contains(widget))
            ordered.append(widget);
    }
    return ordered;
}

bool isStop(const QWidget* widget)
{
    // A field's stop is the editor it hands the focus to.
    if (widget->focusProxy() || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled())
        return false;
    return !qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void collect(const QWidget* parent, QList<QWidget*>& out)
{
    for (QWidget* child : orderedChildren(parent)) {
        // Separate windows, hidden children and widgets a layout holds for another parent are
        // skipped together with everything inside them.
        if (child->isWindow() || child->isHidden() || child->parentWidget() != parent)
            continue;
        if (isStop(child))
            out.append(child);
        // Descends even when the child is no stop, so the content of a scroll area or a plain
        // container is reached.
        collect(child, out);
    }
}

} // namespace

QList<QWidget*> chain(const QWidget* root)
{
    QList<QWidget*> stops;
    collect(root, stops);
    return stops;
}

bool move(QWidget* root, bool forward)
{
    const QList<QWidget*> stops = chain(root);
    if (stops.isEmpty())
        return false;
    const auto count = stops.size();
    const qsizetype current = stops.indexOf(root->focusWidget());
    qsizetype next = 0;
    if (current < 0)
        next = forward ? 0 : count - 1;
    else
        next = (current + (forward ? 1 : count - 1)) % count;
    QWidget* target = stops[next];
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Each scroll area between the target and the root scrolls it into view, innermost first.
    for (QWidget* above = target->parentWidget(); above && above != root; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above))
            area->ensureWidgetVisible(target);
    }
    return true;
}

} // namespace quillmoor::FocusOrder
