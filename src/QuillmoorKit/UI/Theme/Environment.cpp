#include "UI/Theme/Environment.h"

#include "Desktop/PortalSettings.h"
#include "UI/Theme/ReduceMotion.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace quillmoor::Environment {

namespace {

constexpr const char* colorSchemeProperty = "quillmoor.colorScheme";
constexpr const char* reduceMotionProperty = "quillmoor.reduceMotion";
constexpr const char* snapshotModeProperty = "quillmoor.snapshotMode";

// Whether a value was ever set on a widget: the application sets none, so every paint that asks
// for its palette is spared the walk up its ancestors' properties.
bool& anySet()
{
    static bool set = false;
    return set;
}

// The application-wide settings tell every widget when they change. Connected at the first use of
// this namespace: a widget that has neither read a value nor asked for the change event has
// nothing to refresh.
void followSharedSettings()
{
    static const bool connected = [] {
        ColorScheme& scheme = ColorScheme::shared();
        QObject::connect(&scheme, &ColorScheme::changed, &scheme, [] { notifyChanged(); });
        ReduceMotion& reduceMotion = ReduceMotion::shared();
        QObject::connect(&reduceMotion, &ReduceMotion::changed, &reduceMotion, [] { notifyChanged(); });
        return true;
    }();
    Q_UNUSED(connected);
}

// The value set on the nearest of the widget and its ancestors.
QVariant lookUp(const QWidget* widget, const char* name)
{
    if (!anySet())
        return {};
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(name);
        if (value.isValid())
            return value;
    }
    return {};
}

template <typename Value> void set(QWidget* widget, const char* name, const std::optional<Value>& value)
{
    anySet() = true;
    widget->setProperty(name, value ? QVariant::fromValue(*value) : QVariant());
    notifyChanged(widget);
}

void notifyOne(QWidget* widget)
{
    QEvent event(changeEventType());
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
}

} // namespace

ColorScheme::Scheme colorScheme(const QWidget* widget)
{
    followSharedSettings();
    const QVariant value = lookUp(widget, colorSchemeProperty);
    return value.isValid() ? value.value<ColorScheme::Scheme>() : ColorScheme::shared().scheme();
}

bool reduceMotion(const QWidget* widget)
{
    followSharedSettings();
    const QVariant value = lookUp(widget, reduceMotionProperty);
    return value.isValid() ? value.toBool() : ReduceMotion::shared().isOn();
}

bool snapshotMode(const QWidget* widget)
{
    return lookUp(widget, snapshotModeProperty).toBool();
}

const Palette& palette(const QWidget* widget)
{
    return Palette::of(colorScheme(widget));
}

void setColorScheme(QWidget* widget, std::optional<ColorScheme::Scheme> scheme)
{
    set(widget, colorSchemeProperty, scheme);
}

void setReduceMotion(QWidget* widget, std::optional<bool> on)
{
    set(widget, reduceMotionProperty, on);
}

void setSnapshotMode(QWidget* widget, std::optional<bool> on)
{
    set(widget, snapshotModeProperty, on);
}

void followDesktop()
{
    followSharedSettings();
    static PortalSettings* const portal = new PortalSettings(QCoreApplication::instance());
    ColorScheme::shared().followDesktop(*portal);
    ReduceMotion::shared().followDesktop(*portal);
}

QEvent::Type changeEventType()
{
    followSharedSettings();
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void notifyChanged(QWidget* root)
{
    QList<QWidget*> widgets;
    if (root) {
        widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
    } else {
        widgets = QApplication::allWidgets();
    }
    // A widget may delete others while it handles the event: skip those that are gone.
    QList<QPointer<QWidget>> guarded(widgets.begin(), widgets.end());
    for (const QPointer<QWidget>& widget : guarded) {
        if (widget)
            notifyOne(widget);
    }
}

} // namespace quillmoor::Environment
