/*
 * Parses an OAuth redirect query into the four optional fields and prints a summary that hides the
 * code.
 */
#include "Net/AuthorizationCallback.h"

#include <ostream>

namespace quillmoor {

namespace {

QString decoded(const QByteArray& encoded)
{
    return QUrl::fromPercentEncoding(encoded);
}

std::string shown(const std::optional<QString>& value)
{
    return value ? '"' + value->toStdString() + '"' : std::string("absent");
}

} // namespace

AuthorizationCallback::AuthorizationCallback(const QUrl& url)
{
    if (!url.isValid() || !url.hasQuery())
        return;
    // Reading the fully encoded query keeps a percent-encoded "&" or "=" inside a value from being
    // taken as a separator.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    struct Field {
        QString name;
        std::optional<QString>* value;
        bool seen = false;
    };
    // Each field points at the member it fills, so one loop over the names serves all four.
    Field fields[] = { { QStringLiteral("code"), &code }, { QStringLiteral("state"), &state },
        { QStringLiteral("error"), &error }, { QStringLiteral("iss"), &issuer } };
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QString name = decoded(equals < 0 ? item : item.first(equals));
        for (Field& field : fields) {
            if (field.seen || name != field.name)
                continue;
            // A name counts as seen even when its item has no value, so "state&state=x" leaves
            // state absent.
            field.seen = true;
            if (equals >= 0)
                *field.value = decoded(item.sliced(equals + 1));
        }
    }
}

std::ostream& operator<<(std::ostream& out, const AuthorizationCallback& callback)
{
    return out << "AuthorizationCallback(code " << (callback.code ? "present" : "absent") << ", state "
               << shown(callback.state) << ", error " << shown(callback.error) << ", iss " << shown(callback.issuer)
               << ')';
}

} // namespace quillmoor
