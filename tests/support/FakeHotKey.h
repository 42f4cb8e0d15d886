#pragma once

#include "Desktop/GlobalHotKey.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillmoor::test {

// A global shortcut that registers as the test says and is pressed by the test. The record
// outlives the shortcut, which the delegate owns.
class FakeHotKey final : public GlobalHotKey {
public:
    struct Record {
        bool grant = true;
        QList<QKeyCombination> registered;
        int unregistrations = 0;
        std::function<void()> press;
    };

    explicit FakeHotKey(std::shared_ptr<Record> record)
        : m_record(std::move(record))
    {
        m_record->press = [self = QPointer<FakeHotKey>(this)] {
            if (self)
                Q_EMIT self->pressed();
        };
    }

    bool registerKey(QKeyCombination keys) override
    {
        m_record->registered.append(keys);
        m_registered = m_record->grant;
        return m_registered;
    }
    void unregister() override
    {
        if (m_registered)
            ++m_record->unregistrations;
        m_registered = false;
    }
    bool isRegistered() const override { return m_registered; }

private:
    std::shared_ptr<Record> m_record;
    bool m_registered = false;
};

} // namespace quillmoor::test
