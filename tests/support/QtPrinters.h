/*
 * Overloads GoogleTest uses to show these Qt values in a failed expectation, each turned into a
 * std::string.
 */
#pragma once

// Readable GoogleTest output for Qt values. Every test file gets this header through the build.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
// Printed in UTC with milliseconds, so equal instants in different zones print the same.
inline void PrintTo(const QDateTime& instant, std::ostream* out)
{
    *out << (instant.isValid() ? instant.toUTC().toString(Qt::ISODateWithMs).toStdString()
                               : std::string("(invalid date)"));
}
inline void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << url.toString().toStdString();
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[';
    // Prints quoted, comma-separated items, such as ["a", "b"].
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *out << ']';
}
