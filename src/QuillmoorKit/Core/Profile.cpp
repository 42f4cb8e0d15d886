/*
 * Builds the display name from whichever of first and last name is non-empty, so an empty profile
 * gives an empty string.
 */
#include "Core/Profile.h"

#include <QStringList>

namespace quillmoor {

QString Profile::name() const
{
    QStringList parts;
    if (!firstName.isEmpty())
        parts.append(firstName);
    if (!lastName.isEmpty())
        parts.append(lastName);
    return parts.join(u' ');
}

} // namespace quillmoor
