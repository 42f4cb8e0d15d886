#pragma once

#include <QObject>
#include <QPalette>
#include <QVariant>

#include <optional>

namespace quillmoor {

class PortalSettings;

// Whether the desktop is dark or light. The views take the dark palette for the dark scheme and
// the light one otherwise; they read it through Environment, which repaints every widget when the
// shared scheme changes.
//
// Where it comes from: the freedesktop settings portal's "color-scheme" (namespace
// "org.freedesktop.appearance"; 1 prefers dark, 2 prefers light, 0 states no preference), followed
// as it changes. While the portal states no preference, or there is no portal, the application
// palette decides: a dark window colour means the dark scheme.
class ColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Scheme { Light, Dark };
    Q_ENUM(Scheme)

    // Starts from the application palette and does not follow anything until told to.
    explicit ColorScheme(QObject* parent = nullptr);

    // The scheme of the whole application, which the views read.
    static ColorScheme& shared();

    Scheme scheme() const { return m_scheme; }
    bool isDark() const { return m_scheme == Scheme::Dark; }

    // Sets the scheme explicitly (tests, hosts that render still images). A desktop being followed
    // replaces it at its next report.
    void setScheme(Scheme scheme);

    // From now on follows the portal, and the application palette while the portal states nothing.
    void followDesktop(PortalSettings& portal);

    static Scheme fromPalette(const QPalette& palette);
    // The preference a portal value states, if any.
    static std::optional<Scheme> fromPortal(const std::optional<QVariant>& value);

Q_SIGNALS:
    void changed(quillmoor::ColorScheme::Scheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    Scheme m_scheme;
    bool m_following = false;
    std::optional<Scheme> m_portalPreference;
};

} // namespace quillmoor
