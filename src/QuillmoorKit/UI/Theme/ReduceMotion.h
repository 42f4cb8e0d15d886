#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace quillmoor {

class PortalSettings;

// The accessibility wish for less motion: with it on, buttons only dim when pressed and views fade
// instead of moving. On the desktop it is GNOME's "enable-animations" (namespace
// "org.gnome.desktop.interface", false = reduce motion) as the settings portal publishes it; where
// the portal has no such setting it stays off. Views read it through Environment.
class ReduceMotion : public QObject {
    Q_OBJECT

public:
    // Off, following nothing until told to.
    explicit ReduceMotion(QObject* parent = nullptr);

    // The setting of the whole application, which the views read.
    static ReduceMotion& shared();

    bool isOn() const { return m_on; }
    // Sets it explicitly (tests); a desktop being followed replaces it at its next report.
    void setOn(bool on);

    // From now on follows the portal's setting.
    void followDesktop(PortalSettings& portal);

    // Whether a portal value of "enable-animations" asks for reduced motion.
    static bool fromPortal(const std::optional<QVariant>& enableAnimations);

Q_SIGNALS:
    void changed(bool on);

private:
    bool m_on = false;
};

} // namespace quillmoor
