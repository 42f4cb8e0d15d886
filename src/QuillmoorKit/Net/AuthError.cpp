/*
 * Turns each error kind into a short name used by what() and by stream output; only a Failed error
 * shows its sentence instead.
 */
#include "Net/AuthError.h"

#include <ostream>

namespace quillmoor {

namespace {

const char* nameOf(AuthError::Kind kind)
{
    switch (kind) {
    case AuthError::Kind::Failed:
        return "failed";
    case AuthError::Kind::SignedOut:
        return "signed out";
    case AuthError::Kind::Network:
        return "network";
    case AuthError::Kind::Cancelled:
        return "cancelled";
    }
    return "?";
}

} // namespace

AuthError::AuthError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what(kind == Kind::Failed ? m_message.toUtf8() : QByteArray(nameOf(kind)))
{
}

std::ostream& operator<<(std::ostream& out, const AuthError& error)
{
    out << "AuthError(" << nameOf(error.kind());
    if (error.kind() == AuthError::Kind::Failed)
        out << ": \"" << error.message().toStdString() << '"';
    return out << ')';
}

} // namespace quillmoor
