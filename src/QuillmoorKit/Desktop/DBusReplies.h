#pragma once

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <utility>

// The one way the desktop services take the answer of a D-Bus call: the bus is never waited on.
namespace quillmoor::DBusReplies {

// Runs `onReply` with the reply of `call` (a generated proxy's method returns it typed) once it has
// come, on `context`'s thread and only while `context` lives.
template <typename... Types, typename Handler>
void whenAnswered(const QDBusPendingReply<Types...>& call, QObject* context, Handler onReply)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [onReply = std::move(onReply)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            onReply(QDBusPendingReply<Types...>(*finished));
        });
}

} // namespace quillmoor::DBusReplies
