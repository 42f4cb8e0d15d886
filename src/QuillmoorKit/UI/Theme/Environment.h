#pragma once

#include "UI/Theme/ColorScheme.h"
#include "UI/Theme/Palette.h"

#include <QEvent>

#include <optional>

class QWidget;

// Values a view reads from its surroundings rather than from its own fields: the colour scheme,
// the Reduce Motion setting and snapshot mode. Each is looked up on the widget, then on its
// ancestors (a dynamic property set by the functions below), and when none of them sets it, taken
// from the application-wide source: ColorScheme::shared(), ReduceMotion::shared(), and false for
// snapshot mode, which nothing in the application turns on (a host that renders views into still
// images does, for the widgets it renders).
//
// Themed views read these at every paint. When a value may have changed, every widget concerned
// gets an event of changeEventType() and a repaint; a widget that keeps something derived from the
// environment (a line edit's colours) refreshes it on that event.
namespace quillmoor::Environment {

ColorScheme::Scheme colorScheme(const QWidget* widget);
bool reduceMotion(const QWidget* widget);
bool snapshotMode(const QWidget* widget);

// The palette of the widget's colour scheme: dark for the dark scheme, light otherwise.
const Palette& palette(const QWidget* widget);

// Set a value for `widget` and everything inside it; nothing removes the widget's own setting, so
// its ancestors' (or the application's) applies again.
void setColorScheme(QWidget* widget, std::optional<ColorScheme::Scheme> scheme);
void setReduceMotion(QWidget* widget, std::optional<bool> on);
void setSnapshotMode(QWidget* widget, std::optional<bool> on);

// Makes the application-wide colour scheme and Reduce Motion follow the desktop (its settings
// portal, or the application palette) from now on; the application calls it once at launch.
void followDesktop();

QEvent::Type changeEventType();

// Sends the change event to `root` and every widget inside it, and repaints them; without a root,
// to every widget of the application.
void notifyChanged(QWidget* root = nullptr);

} // namespace quillmoor::Environment
