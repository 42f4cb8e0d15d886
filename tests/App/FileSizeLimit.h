#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace quillmoor::test {

// While it lives, this process writes no file past `bytes`, as on a disk that is full: a write that
// would pass the limit fails with EFBIG (the signal it would raise is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited {};
        m_set = getrlimit(RLIMIT_FSIZE, &m_original) == 0;
        limited = m_original;
        limited.rlim_cur = rlim_t(bytes);
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds: a test asserts it before relying on it.
    bool isSet() const { return m_set; }

    void lift()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_original);
        m_set = false;
    }

private:
    rlimit m_original {};
    bool m_set = false;
};

} // namespace quillmoor::test
