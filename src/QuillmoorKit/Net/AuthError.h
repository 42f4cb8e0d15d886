#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <iosfwd>

namespace quillmoor {

// The failure of signing in or of keeping a sign-in alive.
class AuthError : public std::exception {
public:
    enum class Kind {
        Failed, // has a sentence for the user, already localized
        SignedOut, // no usable sign-in: no credentials, no refresh token, or the server refused the refresh
        Network, // the server could not be reached or could not answer for now (no answer, 429, 5xx)
        Cancelled, // the user abandoned the sign-in
    };

    static AuthError failed(const QString& message) { return AuthError(Kind::Failed, message); }
    static AuthError signedOut() { return AuthError(Kind::SignedOut, {}); }
    static AuthError network() { return AuthError(Kind::Network, {}); }
    static AuthError cancelled() { return AuthError(Kind::Cancelled, {}); }

    Kind kind() const { return m_kind; }
    // The sentence of a `Failed` error; empty for the other kinds.
    const QString& message() const { return m_message; }

    const char* what() const noexcept override { return m_what.constData(); }

    // Two `Failed` errors are equal when their sentences are.
    bool operator==(const AuthError& other) const { return m_kind == other.m_kind && m_message == other.m_message; }

private:
    AuthError(Kind kind, QString message);

    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

std::ostream& operator<<(std::ostream& out, const AuthError& error);

} // namespace quillmoor
