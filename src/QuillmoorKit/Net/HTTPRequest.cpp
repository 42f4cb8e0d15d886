/*
 * Finds a request header by a case-blind scan in sending order, so the first of repeated names
 * wins.
 */
#include "Net/HTTPRequest.h"

namespace quillmoor {

std::optional<QByteArray> HTTPRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace quillmoor
