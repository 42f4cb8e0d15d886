#pragma once

#include <QByteArray>
#include <QDateTime>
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
    // The body had neither a length nor chunks: only the close of the connection ended it, so a
    // body cut short by a dropped connection looks whole here.
    bool endedByClose = false;

    // Looks the name up lower-cased, so the case of the asked name does not matter.
    std::optional<QString> header(const QString& name) const;
    // The instant the `Date` header names in the HTTP form ("Sun, 06 Nov 1994 08:49:37 GMT"); none
    // when the header is missing or in another form.
    std::optional<QDateTime> date() const;

    bool operator==(const HTTPResponse&) const = default;
};

} // namespace quillmoor
