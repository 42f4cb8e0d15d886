#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillmoor {

// One compiled ICU regular expression. The expressions are constants of the program, so one that
// does not compile is a programming error and stops the program at once. Keep each in a
// function-local static: it is compiled on first use, once, and a compiled expression is shared
// safely between threads (every match runs on a matcher of its own).
class Pattern {
public:
    enum class Option {
        CaseInsensitive = 0x1,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit Pattern(const QString& expression, Options options = {});

    // The first match anywhere in `text` (all of it, no matching options): the whole match, then
    // each group in order, absent for a group that did not take part. Nothing without a match.
    std::optional<QList<std::optional<QString>>> groups(const QString& text) const;

    bool matches(const QString& text) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_compiled;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Pattern::Options)

} // namespace quillmoor
