#include "UI/Screens/MenuBarLabel.h"

#include "App/AppModel.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Theme/TabularDigits.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

namespace quillmoor {

namespace {

// The share of the icon's height the mark keeps while a text is shown.
constexpr qreal markShare = 0.5;

// The mark at `side` pixels: drawn at its own size in points with as many pixels per point as a
// larger side takes (so that its sharper copy serves the larger sizes), then scaled smoothly to
// the side; an icon enlarges or shrinks none of its pixmaps by itself.
QImage markImage(int side, BrandImages::PanelTone tone)
{
    const QIcon& mark = BrandImages::menuBarTemplate().icon;
    const QList<QSize> sizes = mark.availableSizes();
    const QSize points = sizes.isEmpty() ? QSize(22, 22) : sizes.constFirst();
    const qreal ratio = std::max<qreal>(1, qreal(side) / points.height());
    QImage image = BrandImages::render(mark, points, ratio, tone).toImage();
    image.setDevicePixelRatio(1);
    if (image.size() != QSize(side, side))
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The largest size of `font` in pixels at which `text` fits `side` across and `band` high. Digits
// all take one width, so texts of one shape (the clock's "0:00" through "9:59") fit alike: each
// shape is fitted once per side, rather than at every minute and every start of a timer.
int fittedPixels(QFont font, const QString& text, int side, qreal band)
{
    static QHash<QString, int> fitted;
    QString shape = text;
    for (QChar& character : shape) {
        if (character >= u'0' && character <= u'9')
            character = u'0';
    }
    const QString key = QString::number(side) + u'|' + font.key() + u'|' + shape;
    if (const auto found = fitted.constFind(key); found != fitted.cend())
        return *found;
    qreal pixels = band * 1.15;
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    while (pixels > 5 && (TabularDigits::width(font, text) > side || QFontMetricsF(font).capHeight() > band * 0.8)) {
        pixels -= 0.5;
        font.setPixelSize(static_cast<int>(pixels));
    }
    fitted.insert(key, font.pixelSize());
    return font.pixelSize();
}

} // namespace

const QList<int>& MenuBarLabel::iconSides()
{
    static const QList<int> sides { 16, 22, 24, 32, 48, 64 };
    return sides;
}

MenuBarLabel::MenuBarLabel(AppModel* model, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_tray(new QSystemTrayIcon(this))
{
    // Always on screen: it follows every turn that changed what it shows, once.
    auto* follower = new ModelFollower(this, [this] { refresh(); });
    follower->follow(model, &AppModel::menuBarTextChanged, &AppModel::entriesChanged, &AppModel::phaseChanged);
    follower->follow(&ColorScheme::shared(), &ColorScheme::changed);
    refresh();
}

MenuBarLabel::~MenuBarLabel() = default;

void MenuBarLabel::refresh()
{
    if (!m_model)
        return;
    const std::optional<QString>& text = m_model->menuBarText();
    const BrandImages::PanelTone tone
        = panelTone(ColorScheme::shared().scheme(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // The icon is drawn at every side: redraw it only when what it shows has changed.
    if (!m_iconShows || m_iconShows->first != text || m_iconShows->second != tone) {
        m_iconShows.emplace(text, tone);
        m_tray->setIcon(icon(text, tone));
    }
    // The tray tells its host of every new tip: only a tip that differs is set.
    const QString tip = toolTip(text, m_model->menuBarAccessibilityLabel());
    if (tip != m_tray->toolTip())
        m_tray->setToolTip(tip);
}

QImage MenuBarLabel::iconImage(const std::optional<QString>& text, BrandImages::PanelTone tone, int side)
{
    if (!text || text->isEmpty())
        return markImage(side, tone).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int markSide = static_cast<int>(std::lround(side * markShare));
    painter.drawImage((side - markSide) / 2, 0, markImage(markSide, tone));

    const qreal band = side - markSide;
    QFont font = Typo::system(13, QFont::Bold);
    font.setPixelSize(fittedPixels(font, *text, side, band));
    painter.setFont(font);
    painter.setPen(BrandImages::tint(tone));
    TabularDigits::draw(painter, QRectF(0, markSide, side, band), Qt::AlignHCenter, *text);
    painter.end();
    return image;
}

QIcon MenuBarLabel::icon(const std::optional<QString>& text, BrandImages::PanelTone tone)
{
    QIcon result;
    for (const int side : iconSides())
        result.addPixmap(QPixmap::fromImage(iconImage(text, tone, side)));
    return result;
}

QString MenuBarLabel::toolTip(const std::optional<QString>& text, const QString& accessibilityLabel)
{
    if (!text || text->isEmpty())
        return accessibilityLabel;
    return *text + QStringLiteral(" · ") + accessibilityLabel;
}

BrandImages::PanelTone MenuBarLabel::panelTone(ColorScheme::Scheme scheme, const QString& currentDesktop)
{
    if (scheme == ColorScheme::Scheme::Dark)
        return BrandImages::PanelTone::Dark;
    static const QStringList darkPanels { QStringLiteral("GNOME"), QStringLiteral("Unity"),
        QStringLiteral("X-Cinnamon"), QStringLiteral("Pantheon"), QStringLiteral("Budgie") };
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops) {
        if (darkPanels.contains(desktop, Qt::CaseInsensitive))
            return BrandImages::PanelTone::Dark;
    }
    return BrandImages::PanelTone::Light;
}

} // namespace quillmoor
