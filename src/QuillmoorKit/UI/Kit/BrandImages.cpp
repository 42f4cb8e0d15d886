#include "UI/Kit/BrandImages.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace quillmoor::BrandImages {

namespace {

// A clock face with two hands, drawn black on transparent at the common tray sizes: the mark used
// when the image resource is missing.
// The image at `resource` and, when there is one beside it, its double-resolution copy
// ("name@2x.png") for sharp screens; empty when there is no image.
QIcon iconFromResource(const QString& resource)
{
    QIcon icon;
    if (!QFileInfo::exists(resource))
        return icon;
    icon.addFile(resource);
    const QFileInfo file(resource);
    const QString sharp = file.path() + u'/' + file.completeBaseName() + QStringLiteral("@2x.") + file.suffix();
    if (QFileInfo::exists(sharp))
        icon.addFile(sharp);
    return icon;
}

QIcon clockGlyph()
{
    QIcon icon;
    for (int side : { 16, 22, 32, 44, 64 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 22.0, side / 22.0);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, 18, 18));
        painter.drawLine(QPointF(11, 11), QPointF(11, 6));
        painter.drawLine(QPointF(11, 11), QPointF(14.5, 13));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

const TemplateImage& menuBarTemplate()
{
    static const TemplateImage image = makeTrayTemplate(QString::fromLatin1(trayResource));
    return image;
}

const QIcon& brandMark()
{
    static const QIcon icon = iconFromResource(QString::fromLatin1(brandMarkResource));
    return icon;
}

TemplateImage makeTrayTemplate(const QString& resource)
{
    QIcon icon = iconFromResource(resource);
    if (icon.isNull())
        icon = clockGlyph();
    icon.setIsMask(true);
    return { icon, QStringLiteral("Quillmoor") };
}

QColor tint(PanelTone tone)
{
    return tone == PanelTone::Dark ? QColor(Qt::white) : QColor(0x1A, 0x1A, 0x1A);
}

QPixmap render(const QIcon& templateIcon, const QSize& size, qreal devicePixelRatio, PanelTone tone)
{
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    templateIcon.paint(&painter, QRect(QPoint(0, 0), size));
    // Keep the shape's coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), tint(tone));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace quillmoor::BrandImages
