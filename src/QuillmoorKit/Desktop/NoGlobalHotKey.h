#pragma once

#include "Desktop/GlobalHotKey.h"

namespace quillmoor {

// The shortcut of a session that gives apps none: it never registers. Quick add then stays in
// the popover and in `quillmoor --quick-add`, which the desktop's own settings can bind.
class NoGlobalHotKey final : public GlobalHotKey {
public:
    bool registerKey(QKeyCombination) override { return false; }
    void unregister() override { }
    bool isRegistered() const override { return false; }
};

} // namespace quillmoor
