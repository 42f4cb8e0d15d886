#pragma once

#include <QString>

namespace quillmoor {

// A new random UUID in its 36-character text form, upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
QString newUuidText();

} // namespace quillmoor
