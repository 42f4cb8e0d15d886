/*
 * Shapes what screen readers get from the app through one accessibility factory, installed by the
 * marking functions. Views mark widgets with dynamic properties (role, hidden, option, kept popup)
 * that the factory reads when Qt first builds a widget's interface, so marks must be set before
 * that. The application gets an interface that lists its visible windows, the views' own
 * containers get one that lists only shown children, and option buttons become selectable list
 * items whose changes setSelected announces.
 */
#include "UI/Kit/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace quillmoor::Accessibility {

namespace {

// The marking functions write these property names; the factory and the interfaces read them back.
constexpr const char* roleProperty = "quillmoor.accessibleRole";
constexpr const char* hiddenProperty = "quillmoor.accessibleHidden";
constexpr const char* optionProperty = "quillmoor.accessibleOption";
constexpr const char* selectedProperty = "quillmoor.accessibleSelected";
constexpr const char* activeProperty = "quillmoor.accessibleActive";
constexpr const char* keptProperty = "quillmoor.accessibleKeptInApplication";

// The application with its open windows as children: those Qt lists (every one but popups) while
// they are shown, and the popups of the views that asked to be kept.
class ApplicationAccessible : public QAccessibleApplication {
public:
    // Counts, indexes and children are recomputed from the live window list on every call, so they
    // follow windows shown or hidden since.
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

    QAccessibleInterface* child(int index) const override
    {
        const QObjectList all = windows();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all.at(index)) : nullptr;
    }

private:
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // A closed window (the quick-add panel between uses) is no part of what the user has.
            if (window->type() == Qt::Desktop || !window->isVisible())
                continue;
            QAccessibleInterface* root = window->accessibleRoot();
            QObject* object = root ? root->object() : nullptr;
            // Popups count only when their root object carries the mark that keepInApplication
            // sets; a window without an accessible root object is skipped.
            if (!object || (window->type() == Qt::Popup && !object->property(keptProperty).toBool()))
                continue;
            list.append(object);
        }
        return list;
    }
};

// A widget of the views whose children are the child widgets shown now: those hidden, by
// themselves or as decoration (hide()), and those without room (a closed slot) are left out, as
// screen readers would read them although nobody sees them ("Earlier" over no earlier entries).
class ShownChildrenAccessible : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    int childCount() const override { return static_cast<int>(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // Only direct widget children in children() order, leaving out any child that is its own
    // window, hidden, zero-sized or marked hidden.
    QList<QWidget*> shownChildren() const
    {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !child->isHidden() && !child->size().isEmpty()
                && !child->property(hiddenProperty).toBool())
                shown.append(child);
        }
        return shown;
    }
};

class ThemedWidgetAccessible : public ShownChildrenAccessible {
public:
    ThemedWidgetAccessible(QWidget* widget, QAccessible::Role role, bool hidden)
        : ShownChildrenAccessible(widget, role)
        , m_hidden(hidden)
    {
    }

    QAccessible::State state() const override
    {
        // A widget marked hidden keeps its role but reports itself invisible.
        QAccessible::State state = QAccessibleWidget::state();
        if (m_hidden)
            state.invisible = true;
        return state;
    }

private:
    bool m_hidden;
};

class OptionAccessible : public QAccessibleWidget {
public:
    explicit OptionAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ListItem)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Selection comes from the mark setSelected writes; focus is reported only for an option
        // that is both selected and active.
        state.selected = widget()->property(selectedProperty).toBool();
        if (state.selected && widget()->property(activeProperty).toBool())
            state.focused = true;
        return state;
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction()) {
            // Press clicks only an enabled button; on a disabled button it does nothing.
            if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* create(const QString&, QObject* object)
{
    // The application object is no widget, so it is answered before the widget check below would
    // return null.
    if (object && object == qApp)
        return new ApplicationAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    // The option mark takes precedence over any role or hidden mark.
    if (object->property(optionProperty).toBool())
        return new OptionAccessible(static_cast<QWidget*>(object));
    const QVariant role = object->property(roleProperty);
    const bool hidden = object->property(hiddenProperty).toBool();
    if (!role.isValid() && !hidden) {
        // A container of the views' own (a class of ours made straight from QWidget, or a plain
        // widget inside a window, such as the stack of sections under the quick-add field); other
        // widgets keep the interfaces Qt gives their kind (buttons, fields, scroll areas).
        const QMetaObject* qtBase = object->metaObject();
        // Steps up past every class named in quillmoor:: to the nearest Qt class.
        while (qtBase && QByteArrayView(qtBase->className()).startsWith("quillmoor::"))
            qtBase = qtBase->superClass();
        const bool plain = qtBase == object->metaObject() && !static_cast<QWidget*>(object)->isWindow();
        // A Client interface goes to a class of ours built directly on QWidget, or to a plain
        // QWidget that is not a window. A button or field, or a class of ours built on one, stops
        // at another Qt class and keeps Qt's interface.
        if ((qtBase != object->metaObject() || plain) && qtBase == &QWidget::staticMetaObject)
            return new ShownChildrenAccessible(static_cast<QWidget*>(object), QAccessible::Client);
        return nullptr;
    }
    // A given role takes precedence; a widget only marked hidden is presented as Graphic.
    const auto chosen = role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Graphic;
    return new ThemedWidgetAccessible(static_cast<QWidget*>(object), chosen, hidden);
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void setRole(QWidget* widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleProperty, static_cast<int>(role));
}

void hide(QWidget* widget)
{
    installFactory();
    widget->setProperty(hiddenProperty, true);
}

void keepInApplication(QWidget* window)
{
    installFactory();
    window->setProperty(keptProperty, true);
}

void makeOption(QAbstractButton* option)
{
    installFactory();
    option->setProperty(optionProperty, true);
}

void setSelected(QWidget* option, bool selected, bool active)
{
    // The old marks are compared with the new ones, so setting the same state twice announces
    // nothing.
    const bool wasSelected = option->property(selectedProperty).toBool();
    const bool wasFocused = wasSelected && option->property(activeProperty).toBool();
    const bool focused = selected && active;
    // The marks are stored before the events go out, so a screen reader that queries the option
    // while handling them already sees the new state.
    option->setProperty(selectedProperty, selected);
    option->setProperty(activeProperty, active);
    if (selected == wasSelected && focused == wasFocused)
        return;
    // One event carries both flags, each set only when its part changed; becoming selected while
    // not active flags selected and leaves focused clear.
    QAccessible::State changes;
    changes.selected = selected != wasSelected;
    changes.focused = focused != wasFocused;
    QAccessibleStateChangeEvent changed(option, changes);
    QAccessible::updateAccessibility(&changed);
    // Selection and Focus events follow only on gaining that state; losing it sends only the state
    // change.
    if (selected && !wasSelected) {
        QAccessibleEvent selection(option, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
    if (focused && !wasFocused) {
        QAccessibleEvent focus(option, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace quillmoor::Accessibility
