/*
 * Wraps one ICU regular expression that is compiled once in the constructor and held through a
 * shared pointer, so copies of a Pattern share a single compiled expression. Each query views the
 * QString's own UTF-16 buffer through a read-only aliasing UnicodeString and runs a fresh matcher
 * over it for the first match. From that match it either reports whether one exists, or slices
 * each group's text back out of the original QString by the offsets ICU reports. A failure at any
 * step counts as no match: a text too long for 32-bit offsets, a matcher that cannot be made, or
 * an error during find.
 */
#include "Core/Pattern.h"

#include <QtGlobal>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <limits>

namespace quillmoor {

struct Pattern::Compiled {
    std::unique_ptr<icu::RegexPattern> expression;
};

namespace {

// Matches work on the text's own UTF-16 units without copying them. ICU counts in 32 bits, so a
// longer text cannot be matched at all.
std::optional<icu::UnicodeString> aliasOf(const QString& text)
{
    if (text.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // The false first argument makes a read-only alias of the QString's buffer, so the QString
    // must outlive the result; in groups and matches both are locals of the same call.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()));
}

std::unique_ptr<icu::RegexMatcher> firstMatch(const icu::RegexPattern& expression, const icu::UnicodeString& input)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU hands back a new matcher owned by the caller; the unique_ptr deletes it when the match
    // is done.
    std::unique_ptr<icu::RegexMatcher> matcher(expression.matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return nullptr;
    // A failure while matching (ICU's backtracking limit on an enormous text) counts as no match.
    if (!matcher->find(status) || U_FAILURE(status))
        return nullptr;
    return matcher;
}

} // namespace

Pattern::Pattern(const QString& expression, Options options)
{
    uint32_t flags = 0;
    if (options.testFlag(Option::CaseInsensitive))
        flags |= UREGEX_CASE_INSENSITIVE;
    // Unlike the match inputs, the expression's text is copied into the UnicodeString, not
    // aliased.
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(expression.constData()), int32_t(expression.size()));
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_shared<Compiled>();
    compiled->expression.reset(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled->expression)
        qFatal("The regular expression %s does not compile: %s at offset %d", qUtf8Printable(expression),
            u_errorName(status), int(parseError.offset));
    m_compiled = std::move(compiled);
}

std::optional<QList<std::optional<QString>>> Pattern::groups(const QString& text) const
{
    const std::optional<icu::UnicodeString> input = aliasOf(text);
    if (!input)
        return std::nullopt;
    const std::unique_ptr<icu::RegexMatcher> matcher = firstMatch(*m_compiled->expression, *input);
    if (!matcher)
        return std::nullopt;
    QList<std::optional<QString>> result;
    const int32_t count = matcher->groupCount();
    result.reserve(count + 1);
    for (int32_t group = 0; group <= count; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        // The same status is passed to start and end, so a failure in start also leaves end
        // unread; a start of −1 marks a group that took no part in the match.
        const int32_t start = matcher->start(group, status);
        const int32_t end = matcher->end(group, status);
        if (U_FAILURE(status) || start < 0)
            result.append(std::nullopt);
        else
            result.append(text.sliced(start, end - start));
    }
    return result;
}

bool Pattern::matches(const QString& text) const
{
    const std::optional<icu::UnicodeString> input = aliasOf(text);
    return input && firstMatch(*m_compiled->expression, *input) != nullptr;
}

} // namespace quillmoor
