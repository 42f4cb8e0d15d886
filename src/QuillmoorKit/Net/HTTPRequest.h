#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quillmoor {

// One HTTP request as a transport sends it. The callers fill every part; nothing is added from a
// cache or a cookie store on the way.
struct HTTPRequest {
    QUrl url; // absolute, with its query
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they are sent
    std::optional<QByteArray> body;
    // The most an answer body may hold by default: every single record the app reads is far smaller.
    static constexpr qint64 defaultMaxAnswerBytes = 1LL << 20;

    // The whole request's deadline, from sending to the answer's last byte. The transport also gives
    // up sooner when nothing moves for its own stall limit.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // A longer answer body is dropped unread (HTTPResponse::bodyTooLarge).
    qint64 maxAnswerBytes = defaultMaxAnswerBytes;

    // The value of the first header of that name, compared without case.
    std::optional<QByteArray> header(QByteArrayView name) const;

    bool operator==(const HTTPRequest&) const = default;
};

} // namespace quillmoor
