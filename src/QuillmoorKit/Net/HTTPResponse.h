#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace quillmoor {

// One HTTP answer, whatever its status.
struct HTTPResponse {
    qint64 status = 0;
    QMap<QString, QString> headers; // names lower-cased, values as received
    QByteArray data; // empty when the answer has no body
    // The body passed the request's limit and was dropped unread: `data` is empty, the status and
    // headers are as received.
    bool bodyTooLarge = false;

    // Looks the name up lower-cased, so the case of the asked name does not matter.
    std::optional<QString> header(const QString& name) const;

    bool operator==(const HTTPResponse&) const = default;
};

} // namespace quillmoor
