#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <iosfwd>

namespace quillmoor {

// An error answer of the OAuth server: its "error" code, its description (or a sentence naming
// the status) and the HTTP status.
class OAuthServerError : public std::exception {
public:
    OAuthServerError(QString code, QString description, qint64 status);

    const QString& code() const { return m_code; }
    const QString& description() const { return m_description; }
    qint64 status() const { return m_status; }

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const OAuthServerError& other) const
    {
        return m_code == other.m_code && m_description == other.m_description && m_status == other.m_status;
    }

private:
    QString m_code;
    QString m_description;
    qint64 m_status;
    QByteArray m_what;
};

std::ostream& operator<<(std::ostream& out, const OAuthServerError& error);

} // namespace quillmoor
