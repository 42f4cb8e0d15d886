/*
 * Sizes the wide button from its title in the label font, stretching across any offered width at
 * one fixed height that no narrow width can reduce.
 */
#include "UI/Kit/WideButton.h"

#include "UI/Theme/Typo.h"

#include <QFontMetrics>

#include <algorithm>

namespace quillmoor {

WideButton::WideButton(const QString& title, int leastHeight, QWidget* parent)
    : PressableButton(parent)
    , m_leastHeight(leastHeight)
{
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WideButton::sizeHint() const
{
    const QFontMetrics metrics(Typo::label());
    // A title 100 wide in a font 17 high with leastHeight 36 gives 132 by max(36, 25), so 132×36.
    return { metrics.horizontalAdvance(text()) + 32, std::max(m_leastHeight, metrics.height() + 8) };
}

QSize WideButton::minimumSizeHint() const
{
    return { 0, sizeHint().height() };
}

} // namespace quillmoor
