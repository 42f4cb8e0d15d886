#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The product's images.
namespace quillmoor::BrandImages {

// A monochrome image that whoever shows it colours to suit the background behind it (Qt marks
// such an icon as a mask), with the text a screen reader says for it.
struct TemplateImage {
    QIcon icon;
    QString accessibilityDescription;
};

// The image resource of the tray mark.
inline constexpr const char* trayResource = ":/quillmoor/ui/MenubarTemplate.png";

// The tray mark, made once on first use from the library's "MenubarTemplate" image.
const TemplateImage& menuBarTemplate();

// The image resource of the product's full-colour mark (the sign-in screen's).
inline constexpr const char* brandMarkResource = ":/quillmoor/ui/BrandMark.png";

// The full-colour product mark, made once on first use from the library's "BrandMark" image and
// its double-resolution copy; an empty icon when the library has none.
const QIcon& brandMark();

// Makes the mark from the image at `resource`; when there is none, from a drawn clock face. Either
// way it is a mask described as "Quillmoor" (the product name, not translated).
TemplateImage makeTrayTemplate(const QString& resource);

// Linux trays show icons as they are, without tinting them for the panel, so the tray draws the
// mark in the colour that suits its panel.
enum class PanelTone { Dark, Light };

// White on a dark panel, near-black on a light one.
QColor tint(PanelTone tone);

// The template's shape at `size` (device-independent pixels) and `devicePixelRatio`, filled with
// tint(tone) and transparent elsewhere.
QPixmap render(const QIcon& templateIcon, const QSize& size, qreal devicePixelRatio, PanelTone tone);

} // namespace quillmoor::BrandImages
