#pragma once

#include <QCoreApplication>
#include <QString>

#include <concepts>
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

// The anchor of every user text: all lookups use this one translation context ("Quillmoor"),
// with the English wording as the key. Keys and comments must be string literals at the call
// site: the translation-coverage test reads them from the sources to check every shipped table.
class KitBundleToken {
    Q_DECLARE_TR_FUNCTIONS(Quillmoor)

public:
    static constexpr const char* context = "Quillmoor";

    // Looks up `key` in the current table and fills its placeholders with `arguments`, in order.
    template <typename... Arguments>
    static QString text(const char* key, const char* comment = nullptr, const Arguments&... arguments)
    {
        return fill(lookup(key, comment), { TextArgument(arguments)... });
    }

    // Like `text`, for a key whose wording depends on a count ("%lld minutes"): the table's plural
    // form for `count` in the current language ("1 minute" in English), filled with `count` and
    // then `arguments`, in order. The tables hold such keys as plural (numerus) messages.
    template <typename... Arguments>
    static QString plural(const char* key, const char* comment, qint64 count, const Arguments&... arguments)
    {
        return fill(lookup(key, comment, count), { TextArgument(count), TextArgument(arguments)... });
    }

    // The value of `key` in the current table. A key that is not English text ("date.short") has a
    // default value of its own, used when the table lacks it.
    static QString lookup(const char* key, const char* comment = nullptr);

    // The value of the plural key `key` in the form that `count` takes in the current language.
    static QString lookup(const char* key, const char* comment, qint64 count);

    // Fills printf-style placeholders: "%@" takes a text, "%lld"/"%d" an integer (with an optional
    // zero-padded width such as "%02lld"), "%1$@" picks an argument by position, "%%" is a percent sign.
    // A placeholder without an argument is left as written.
    static QString fill(const QString& format, std::initializer_list<TextArgument> arguments);
};

} // namespace quillmoor
