#pragma once

#include "UI/Kit/BrandImages.h"
#include "UI/Theme/ColorScheme.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QSystemTrayIcon;

namespace quillmoor {

class AppModel;

// The app's item in the system tray: the product mark and, while a timer runs, the elapsed time
// drawn into the icon under the mark (trays give an item a square, so the two share it). The
// tooltip says the same in words; screen readers read it. The item follows the model's menu-bar
// text, running entry and the colour scheme; its icon is redrawn only when the text or tone changes.
class MenuBarLabel : public QObject {
    Q_OBJECT

public:
    // The square sizes the icon is drawn at; the tray picks the one that suits its panel.
    static const QList<int>& iconSides();

    explicit MenuBarLabel(AppModel* model, QObject* parent = nullptr);
    ~MenuBarLabel() override;

    QSystemTrayIcon* tray() const { return m_tray; }

    // The icon: the mark alone without a text; with one, the mark in the upper half and the text,
    // with monospaced digits and as large as fits, in the lower half.
    static QIcon icon(const std::optional<QString>& text, BrandImages::PanelTone tone);
    // One side of that icon.
    static QImage iconImage(const std::optional<QString>& text, BrandImages::PanelTone tone, int side);

    // The tooltip: the accessibility label, after the elapsed time when a timer runs.
    static QString toolTip(const std::optional<QString>& text, const QString& accessibilityLabel);

    // Trays draw our pixels as they are, on a panel we cannot see: light marks on the panels that
    // are dark whatever the scheme (GNOME's and its relatives') and with the dark scheme; dark
    // marks otherwise. `currentDesktop` is $XDG_CURRENT_DESKTOP.
    static BrandImages::PanelTone panelTone(ColorScheme::Scheme scheme, const QString& currentDesktop);

public Q_SLOTS:
    void refresh();

private:
    QPointer<AppModel> m_model;
    QSystemTrayIcon* m_tray;
    // The text and tone the tray's icon was last drawn with.
    std::optional<std::pair<std::optional<QString>, BrandImages::PanelTone>> m_iconShows;
};

} // namespace quillmoor
