/*
 * Tracks whether the application is light or dark. It starts from the window colour's lightness in
 * the palette. Once followDesktop is called, it recomputes on every application palette change and
 * every portal report. A portal preference, when present, wins over the palette. follow() combines
 * the two, and setScheme emits changed only when the value really differs.
 */
#include "UI/Theme/ColorScheme.h"

#include "Desktop/PortalSettings.h"
#include "UI/Theme/SharedSetting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace quillmoor {

ColorScheme::ColorScheme(QObject* parent)
    : QObject(parent)
    , m_scheme(fromPalette(QGuiApplication::palette()))
{
}

ColorScheme& ColorScheme::shared()
{
    return sharedSetting<ColorScheme>();
}

void ColorScheme::setScheme(Scheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT changed(scheme);
}

void ColorScheme::followDesktop(PortalSettings& portal)
{
    // The filter is installed only once, so repeated calls do not handle each palette change
    // twice.
    if (!m_following) {
        m_following = true;
        // The palette decides until the portal answers, and whenever it has no preference.
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Applies the current state at once, before the portal's first answer arrives.
    follow();
    portal.watch(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), this,
        [this](const std::optional<QVariant>& value) {
            m_portalPreference = fromPortal(value);
            follow();
        });
}

ColorScheme::Scheme ColorScheme::fromPalette(const QPalette& palette)
{
    // Lightness under 0.5 counts as dark: a window colour of lightness 0.2 gives Dark, and 0.5
    // gives Light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Scheme::Dark : Scheme::Light;
}

std::optional<ColorScheme::Scheme> ColorScheme::fromPortal(const std::optional<QVariant>& value)
{
    // The portal sends an unsigned 32-bit number; any other integer type is read the same way.
    static const QList<QMetaType> integers = { QMetaType::fromType<uint>(), QMetaType::fromType<int>(),
        QMetaType::fromType<qulonglong>(), QMetaType::fromType<qlonglong>(), QMetaType::fromType<uchar>(),
        QMetaType::fromType<ushort>(), QMetaType::fromType<short>() };
    if (!value || !integers.contains(value->metaType()))
        return std::nullopt;
    switch (value->toLongLong()) {
    case 1:
        return Scheme::Dark;
    case 2:
        return Scheme::Light;
    // 0 and any other number state no preference, so the palette decides again.
    default:
        return std::nullopt;
    }
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        follow();
    // The event is passed on, never swallowed.
    return QObject::eventFilter(watched, event);
}

void ColorScheme::follow()
{
    setScheme(m_portalPreference.value_or(fromPalette(QGuiApplication::palette())));
}

} // namespace quillmoor
