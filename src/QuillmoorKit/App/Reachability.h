#pragma once

#include <QObject>

namespace quillmoor {

// Tells whether the network can be used: once soon after `start`, then again on every change. The
// reports arrive on the main thread, never inside `start`, and keep coming until the object goes.
class Reachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins reporting through `changed`. Called once.
    virtual void start() = 0;

Q_SIGNALS:
    // True: a path to the network exists.
    void changed(bool online);
};

} // namespace quillmoor
