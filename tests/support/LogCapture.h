#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quillmoor::test {

// The messages logged while it lives, with their categories, passed on to the handler before it
// as well; that handler is put back when it goes. One at a time.
class LogCapture {
public:
    LogCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::record);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts logged in `category` (such as "quillmoor.auth") at `type`, in order.
    QStringList messages(const char* category, QtMsgType type = QtWarningMsg) const
    {
        const QMutexLocker lock(&m_mutex);
        QStringList texts;
        for (const Message& message : m_messages) {
            if (message.type == type && message.category == category)
                texts.append(message.text);
        }
        return texts;
    }
    // Whether a message of `category`, at any level, holds `text`.
    bool contains(const char* category, const QString& text) const
    {
        const QMutexLocker lock(&m_mutex);
        for (const Message& message : m_messages) {
            if (message.category == category && message.text.contains(text))
                return true;
        }
        return false;
    }
    // Every message as "category: text", for a failure's explanation.
    QStringList lines() const
    {
        const QMutexLocker lock(&m_mutex);
        QStringList all;
        for (const Message& message : m_messages)
            all.append(QString::fromLatin1(message.category) + QStringLiteral(": ") + message.text);
        return all;
    }

private:
    struct Message {
        QByteArray category;
        QtMsgType type;
        QString text;
    };

    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }

    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogCapture* const capture = current();
        if (!capture)
            return;
        {
            const QMutexLocker lock(&capture->m_mutex);
            capture->m_messages.append(Message { QByteArray(context.category ? context.category : ""), type, text });
        }
        if (capture->m_previous)
            capture->m_previous(type, context, text);
    }

    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace quillmoor::test
