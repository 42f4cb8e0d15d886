#pragma once

#include "App/IdleTimeSource.h"

#include <QObject>
#include <QString>

namespace quillmoor {

// An idle-time source that learns, after it is made, whether this desktop offers it: a service on
// the bus that answers, a protocol the compositor announces. Until it knows, and after a refusal,
// idle time reads 0.
class ProbingIdleTimeSource : public QObject, public IdleTimeSource {
    Q_OBJECT

public:
    enum class Availability { probing, offered, refused };

    using QObject::QObject;

    virtual Availability availability() const = 0;
    // What it reads the idle time from, for the log.
    virtual QString description() const = 0;

Q_SIGNALS:
    // Once, when availability() leaves probing.
    void decided();
};

} // namespace quillmoor
