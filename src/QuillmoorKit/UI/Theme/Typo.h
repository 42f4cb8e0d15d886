#pragma once

#include <QFont>

// The ten named fonts of the views, each the system font at a size and weight, made once on first
// use and never changed (a view that needs a variant, such as `caption` made semibold, copies one).
//
// Sizes are in points of the views' layout, which are Qt's device-independent pixels: a font of
// size 13 is 13 pixels high on a 96 dpi desktop. Qt sets font sizes in typographic points, so
// each size is given as `points` × 72 / 96; a desktop that asks for larger text (a higher font
// dpi) scales it.
//
// `figure` and `clock` have monospaced digits; Qt 6.4 has no font-feature switch for that, so
// texts in these fonts are drawn through TabularDigits.
namespace quillmoor::Typo {

const QFont& title(); // 14 bold
const QFont& body(); // 13 regular
const QFont& bodyStrong(); // 13 semibold
const QFont& label(); // 13 bold
const QFont& detail(); // 11.5 regular
const QFont& caption(); // 11 regular
const QFont& chip(); // 12 semibold
const QFont& input(); // 14 regular
const QFont& figure(); // 13 bold, monospaced digits
const QFont& clock(); // 22 heavy, expanded width where the family has such a face, monospaced digits
// Whether the font's family has a face of expanded width of its own.
bool hasExpandedFace(const QFont& font);

// The system font at `points` and `weight`, for the few literal fonts of the views (key caps,
// symbols).
QFont system(qreal points, QFont::Weight weight = QFont::Normal);

// A copy of `font` at another weight (the caption made semibold).
QFont weighted(const QFont& font, QFont::Weight weight);

} // namespace quillmoor::Typo
