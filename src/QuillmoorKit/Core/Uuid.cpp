/*
 * Makes upper-case, brace-free random UUID text from QUuid.
 */
#include "Core/Uuid.h"

#include <QUuid>

namespace quillmoor {

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quillmoor
