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
    // Longest wait for the answer without any progress; a transport may apply a shorter one.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);

    // The value of the first header of that name, compared without case.
    std::optional<QByteArray> header(QByteArrayView name) const;

    bool operator==(const HTTPRequest&) const = default;
};

} // namespace quillmoor
