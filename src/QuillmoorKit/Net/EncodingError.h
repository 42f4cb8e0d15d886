#pragma once

#include <QString>

#include <stdexcept>

namespace quillmoor {

// A request body that cannot be written as JSON (a number that is not finite). Nothing is sent.
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
};

} // namespace quillmoor
