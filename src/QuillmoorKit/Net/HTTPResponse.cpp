#include "Net/HTTPResponse.h"

namespace quillmoor {

std::optional<QString> HTTPResponse::header(const QString& name) const
{
    const auto found = headers.constFind(name.toLower());
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace quillmoor
