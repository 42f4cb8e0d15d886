#include "Net/PKCE.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <vector>

namespace quillmoor::PKCE {

namespace {

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString randomURLSafe(qsizetype bytes)
{
    if (bytes <= 0)
        return {};
    // The system generator reads the kernel's cryptographic source; it is never seeded by us.
    std::vector<quint32> words(std::size_t(bytes + 3) / 4);
    QRandomGenerator::system()->generate(words.data(), words.data() + words.size());
    return base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), bytes));
}

QString challenge(const QString& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace quillmoor::PKCE
