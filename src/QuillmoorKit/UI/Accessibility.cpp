/*
 * Lets views mark their own widgets with an accessible role or as hidden, by storing dynamic
 * properties on them. A factory, installed on the first mark, reads those properties when Qt
 * builds a widget's interface, so a mark set later does not take effect. Widgets with neither mark
 * get Qt's usual interface.
 */
#include "UI/Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace quillmoor::Accessibility {

namespace {

constexpr const char* roleProperty = "quillmoor.accessibleRole";
constexpr const char* hiddenProperty = "quillmoor.accessibleHidden";

class ThemedWidgetAccessible : public QAccessibleWidget {
public:
    ThemedWidgetAccessible(QWidget* widget, QAccessible::Role role, bool hidden)
        : QAccessibleWidget(widget, role)
        , m_hidden(hidden)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (m_hidden)
            state.invisible = true;
        return state;
    }

private:
    bool m_hidden;
};

// Returning null leaves the object to Qt's default interface; a widget marked hidden but given no
// role is presented as Graphic.
QAccessibleInterface* create(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    const bool hidden = object->property(hiddenProperty).toBool();
    if (!role.isValid() && !hidden)
        return nullptr;
    const auto chosen = role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Graphic;
    return new ThemedWidgetAccessible(static_cast<QWidget*>(object), chosen, hidden);
}

void installFactory()
{
    // A function-local static registers the factory once, however often setRole or hide is called.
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

} // namespace quillmoor::Accessibility
