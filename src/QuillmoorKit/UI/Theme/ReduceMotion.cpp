/*
 * Holds one flag for reduced motion. It is set directly or by the portal's "enable-animations"
 * reports, and it emits `changed` only when the value actually flips.
 */
#include "UI/Theme/ReduceMotion.h"

#include "Desktop/PortalSettings.h"
#include "UI/Theme/SharedSetting.h"

namespace quillmoor {

ReduceMotion::ReduceMotion(QObject* parent)
    : QObject(parent)
{
}

ReduceMotion& ReduceMotion::shared()
{
    return sharedSetting<ReduceMotion>();
}

void ReduceMotion::setOn(bool on)
{
    // Repeated portal reports of the same value emit nothing.
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed(on);
}

void ReduceMotion::followDesktop(PortalSettings& portal)
{
    portal.watch(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), this,
        [this](const std::optional<QVariant>& value) { setOn(fromPortal(value)); });
}

bool ReduceMotion::fromPortal(const std::optional<QVariant>& enableAnimations)
{
    // Only a boolean false asks for less motion. An absent value, or one of another type such as
    // the string "false", leaves it off.
    return enableAnimations && enableAnimations->metaType().id() == QMetaType::Bool && !enableAnimations->toBool();
}

} // namespace quillmoor
