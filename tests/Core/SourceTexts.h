#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor::test {

// The user texts that C++ sources look up: every `KitBundleToken::text(…)`, `lookup(…)` and
// `plural(…)` call with its key and translator comment, read from the source text itself.
struct SourceText {
    QString key;
    std::optional<QString> comment; // none for `nullptr` or no comment
    bool plural = false;
    QString where; // "file:line"

    bool operator==(const SourceText&) const = default;
};

struct SourceTexts {
    QList<SourceText> texts;
    // Calls whose key or comment is no string literal: their key cannot be checked, so they are faults.
    QStringList unreadable;

    // Reads one source file's text; comments are skipped, adjacent literals joined.
    static SourceTexts scan(const QString& source, const QString& fileName);

    // Reads every .cpp and .h file under `folder`, except the lookup functions' own definitions.
    static SourceTexts scanFolder(const QString& folder);
};

} // namespace quillmoor::test
