/*
 * Builds the what() text once, in the constructor, as "code (status): description" in UTF-8, so
 * what() returns a pointer that stays valid for the error's lifetime.
 */
#include "Net/OAuthServerError.h"

#include <ostream>

namespace quillmoor {

OAuthServerError::OAuthServerError(QString code, QString description, qint64 status)
    : m_code(std::move(code))
    , m_description(std::move(description))
    , m_status(status)
    , m_what(QStringLiteral("%1 (%2): %3").arg(m_code).arg(m_status).arg(m_description).toUtf8())
{
}

std::ostream& operator<<(std::ostream& out, const OAuthServerError& error)
{
    return out << "OAuthServerError(" << error.what() << ')';
}

} // namespace quillmoor
