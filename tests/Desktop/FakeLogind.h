#pragma once

#include "support/FakeBusService.h"

#include <QDBusUnixFileDescriptor>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace quillmoor::test {

// A stand-in for systemd-logind's manager. Each inhibitor it hands out is the write end of a pipe
// whose read end it keeps, so it can tell when the client has let go of it.
class FakeLogind : public FakeBusService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeLogind()
        : FakeBusService(QStringLiteral("Logind"), QStringLiteral("/org/freedesktop/login1"))
    {
        publish();
    }

    ~FakeLogind() override
    {
        for (int fd : m_readEnds)
            ::close(fd);
    }

    void emitPrepareForSleep(bool start)
    {
        sendSignal(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), { start });
    }

    // Whether every copy of inhibitor `index` has been closed.
    bool released(size_t index) const
    {
        char byte;
        return index < m_readEnds.size() && ::read(m_readEnds[index], &byte, 1) == 0;
    }

    // The arguments of each Inhibit call: what, who, why, mode.
    std::vector<QStringList> inhibits;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        inhibits.push_back({ what, who, why, mode });
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        m_readEnds.push_back(ends[0]);
        // The descriptor object keeps a copy of its own; this end is closed here.
        QDBusUnixFileDescriptor inhibitor(ends[1]);
        ::close(ends[1]);
        return inhibitor;
    }

private:
    std::vector<int> m_readEnds;
};

} // namespace quillmoor::test
