#include "Core/Fuzzy.h"

#include "Core/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace quillmoor::Fuzzy {

namespace {

bool isKept(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z');
}

bool isCombiningDiacritic(char16_t unit)
{
    return unit >= 0x0300 && unit <= 0x036F;
}

// The text after decomposition, without the combining diacritical marks, lower-cased.
QString foldedForm(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status))
        decomposed = source;
    QString stripped;
    stripped.reserve(decomposed.length());
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t unit = decomposed.charAt(i);
        if (!isCombiningDiacritic(unit))
            stripped.append(QChar(unit));
    }
    return UnicodeText::lower(stripped);
}

// Keeps digits and a to z; a run of anything else between two kept scalars becomes one space.
// Every kept scalar is a single UTF-16 unit, so reading units finds the same runs as reading scalars.
template <typename Lower> std::string keepAsciiWords(QStringView text, Lower lower)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    bool gap = false;
    for (const QChar c : text) {
        const char16_t unit = lower(c.unicode());
        if (!isKept(unit)) {
            gap = true;
            continue;
        }
        if (gap && !out.empty())
            out.push_back(' ');
        gap = false;
        out.push_back(char(unit));
    }
    return out;
}

template <typename Char> int boundedDistance(std::basic_string_view<Char> a, std::basic_string_view<Char> b, int max)
{
    const std::ptrdiff_t la = std::ptrdiff_t(a.size());
    const std::ptrdiff_t lb = std::ptrdiff_t(b.size());
    const std::ptrdiff_t cap = std::ptrdiff_t(max) + 1;
    if (std::abs(la - lb) > std::ptrdiff_t(max))
        return int(cap);
    // With one side empty the distance is the other's length, which the length test kept within max.
    // (A row with no columns has no minimum, so the table would otherwise report max + 1.)
    if (la == 0)
        return int(lb);
    if (lb == 0)
        return int(la);

    // Three rolling rows: the swap rule reads two rows back. Short words stay on the stack.
    constexpr std::ptrdiff_t stackColumns = 64;
    std::array<std::ptrdiff_t, 3 * stackColumns> stackRows;
    std::vector<std::ptrdiff_t> heapRows;
    std::ptrdiff_t* rows = stackRows.data();
    if (lb + 1 > stackColumns) {
        heapRows.resize(std::size_t(3 * (lb + 1)));
        rows = heapRows.data();
    }
    std::ptrdiff_t* beforePrevious = rows;
    std::ptrdiff_t* previous = rows + (lb + 1);
    std::ptrdiff_t* current = rows + 2 * (lb + 1);
    for (std::ptrdiff_t j = 0; j <= lb; ++j)
        previous[j] = j;

    for (std::ptrdiff_t i = 1; i <= la; ++i) {
        current[0] = i;
        std::ptrdiff_t rowMinimum = std::numeric_limits<std::ptrdiff_t>::max();
        for (std::ptrdiff_t j = 1; j <= lb; ++j) {
            const std::ptrdiff_t cost = a[std::size_t(i - 1)] == b[std::size_t(j - 1)] ? 0 : 1;
            std::ptrdiff_t value = std::min({ previous[j - 1] + cost, current[j - 1] + 1, previous[j] + 1 });
            if (i >= 2 && j >= 2 && a[std::size_t(i - 1)] == b[std::size_t(j - 2)]
                && a[std::size_t(i - 2)] == b[std::size_t(j - 1)])
                value = std::min(value, beforePrevious[j - 2] + 1);
            current[j] = value;
            rowMinimum = std::min(rowMinimum, value);
        }
        if (rowMinimum > std::ptrdiff_t(max))
            return int(cap);
        std::ptrdiff_t* recycled = beforePrevious;
        beforePrevious = previous;
        previous = current;
        current = recycled;
    }
    // The last cell can exceed the bound even when no whole row did.
    return int(std::min(previous[lb], cap));
}

// Whether the bounded distance of a and b is at most 1 (no edit, one change, one missing or extra scalar,
// or two neighbours swapped), read in one pass instead of a table: most typed words are compared with
// every name word on every keystroke.
template <typename Char> bool withinOneEdit(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (i == a.size())
        return true;
    if (a.size() < b.size())
        return a.substr(i) == b.substr(i + 1);
    if (a.substr(i + 1) == b.substr(i + 1))
        return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

template <typename Char> double wordScoreOf(std::basic_string_view<Char> q, std::basic_string_view<Char> w)
{
    if (q.empty() || w.empty())
        return 0;
    if (q == w)
        return 1.0;
    const std::size_t lq = q.size();
    const std::size_t lw = w.size();
    if (lq < 2)
        return 0;
    if (w.starts_with(q))
        return (double(lq) / double(lw)) * 0.15 + 0.8;
    if (lq < 4)
        return 0;
    if (withinOneEdit(q, w))
        return 0.7;
    if (lq < lw && withinOneEdit(q, w.substr(0, lq)))
        return 0.6;
    if (lq >= 7 && boundedDistance(q, w, 2) <= 2)
        return 0.6;
    return 0;
}

} // namespace

std::string matchingForm(const QString& text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // Decomposition and lower-casing leave ASCII as it is, apart from the capitals.
        return keepAsciiWords(QStringView(text),
            [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit; });
    }
    const QString folded = foldedForm(text);
    return keepAsciiWords(QStringView(folded), [](char16_t unit) { return unit; });
}

QString normalize(const QString& text)
{
    return QString::fromStdString(matchingForm(text));
}

QStringList words(const QString& text)
{
    const QString form = normalize(text);
    if (form.isEmpty())
        return {};
    return form.split(u' ');
}

int editDistance(const QString& a, const QString& b, int max)
{
    const std::u32string sa = UnicodeText::scalars(a);
    const std::u32string sb = UnicodeText::scalars(b);
    return boundedDistance(std::u32string_view(sa), std::u32string_view(sb), max);
}

double wordScore(const QString& q, const QString& w)
{
    const std::u32string sq = UnicodeText::scalars(q);
    const std::u32string sw = UnicodeText::scalars(w);
    return wordScoreOf(std::u32string_view(sq), std::u32string_view(sw));
}

Field::Field(const QString& text)
{
    const std::string form = matchingForm(text);
    std::size_t start = 0;
    while (start < form.size()) {
        std::size_t end = form.find(' ', start);
        if (end == std::string::npos)
            end = form.size();
        words.emplace_back(form, start, end - start);
        initials.push_back(form[start]);
        joined.append(form, start, end - start);
        start = end + 1;
    }
}

std::string query(const QString& token)
{
    std::string form = matchingForm(token);
    std::erase(form, ' ');
    return form;
}

double tokenScore(std::string_view q, const Field& field)
{
    if (q.empty() || field.words.empty())
        return 0;
    double best = 0;
    for (const std::string& word : field.words)
        best = std::max(best, wordScoreOf(q, std::string_view(word)));
    if (field.words.size() >= 2 && q.size() >= 2) {
        // Initials: "wd" for "Web Design".
        if (field.initials == q)
            best = std::max(best, 0.85);
        // A name typed as one word: "webdes" for "Web Design".
        if (std::string_view(field.joined).starts_with(q) && q.size() > field.words.front().size())
            return std::max(best, 0.9);
    }
    return best;
}

double tokenScore(const QString& token, const QString& field)
{
    return tokenScore(query(token), Field(field));
}

} // namespace quillmoor::Fuzzy
