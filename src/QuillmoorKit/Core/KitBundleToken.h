#pragma once

#include <QCoreApplication>
#include <QString>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <variant>

namespace quillmoor {

// One value put into a localized text: a text for "%@", an integer for "%lld".
class TextArgument {
public:
    TextArgument(const QString& text)
        : m_value(text)
    {
    }
    TextArgument(const char* text)
        : m_value(QString::fromUtf8(text))
    {
    }
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>) TextArgument(Integer number)
        : m_value(static_cast<qint64>(number))
    {
    }

    QString asText() const;
    qint64 asInteger() const;

private:
    std::variant<QString, qint64> m_value;
};

// A key or a translator comment as the call site writes it. Only a string literal converts (or
// nullptr, for no comment): lupdate reads the keys from the calls, so a key held in a variable or
// put together at run time would be looked up but never reach a table.
class TextLiteral {
public:
    template <std::size_t size>
    consteval TextLiteral(const char (&literal)[size])
        : m_text(literal)
    {
    }
    consteval TextLiteral(std::nullptr_t)
        : m_text(nullptr)
    {
    }

    constexpr const char* get() const { return m_text; }

private:
    const char* m_text;
};

// The anchor of every user text: all lookups use this one translation context ("Quillmoor"),
// with the English wording as the key. lupdate extracts the calls of `text` and `plural` into
// translations/ (the update_translations target); a third argument tells it that a text has
// plural forms, so values go to `fill` instead:
//     KitBundleToken::fill(KitBundleToken::text("Saved %@ on %@.", "Duration, project."), { duration, project })
class KitBundleToken {
    Q_DECLARE_TR_FUNCTIONS(Quillmoor)

public:
    static constexpr const char* context = "Quillmoor";

    // The value of `key` in the current table, as written: a text with placeholders, or with "%%"
    // for a percent sign, goes through `fill`. A key that is not English text ("date.short") has a
    // default value of its own, used when the table lacks it.
    static QString text(TextLiteral key, TextLiteral comment = nullptr) { return lookup(key.get(), comment.get()); }

    // For a key whose wording depends on a count ("%lld minutes"): the table's plural form for
    // `count` in the current language ("1 minute" in English), filled with `count` and then
    // `arguments`, in order. The tables hold such keys as plural (numerus) messages.
    template <typename... Arguments>
    static QString plural(TextLiteral key, TextLiteral comment, qint64 count, const Arguments&... arguments)
    {
        return fill(lookup(key.get(), comment.get(), count), { TextArgument(count), TextArgument(arguments)... });
    }

    // Fills printf-style placeholders: "%@" takes a text, "%lld"/"%d" an integer (with an optional
    // zero-padded width such as "%02lld"), "%1$@" picks an argument by position, "%%" is a percent sign.
    // A placeholder without an argument is left as written.
    static QString fill(const QString& format, std::initializer_list<TextArgument> arguments);

private:
    static QString lookup(const char* key, const char* comment);
    static QString lookup(const char* key, const char* comment, qint64 count);
};

} // namespace quillmoor
