#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quillmoor::test {

// The messages logged while it lives, as "category: text", still passed on to the previous handler.
class LogCapture {
public:
    LogCapture()
        : m_previous(qInstallMessageHandler(&LogCapture::handle))
    {
        current() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    // Whether a line of `category` holds `text`.
    bool contains(const QString& category, const QString& text) const
    {
        for (const QString& line : m_lines) {
            if (line.startsWith(category + u':') && line.contains(text))
                return true;
        }
        return false;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* capture = current();
        if (!capture)
            return;
        capture->m_lines.append(
            QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + message);
        if (capture->m_previous)
            capture->m_previous(type, context, message);
    }

    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace quillmoor::test
