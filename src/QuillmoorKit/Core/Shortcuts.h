#pragma once

#include <QKeyCombination>

// The application's keyboard shortcuts that the views show and the desktop services register.
namespace quillmoor::Shortcuts {

// Control-Alt-Space, the system-wide shortcut that toggles the quick-add panel.
inline constexpr QKeyCombination quickAdd { Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space };

} // namespace quillmoor::Shortcuts
