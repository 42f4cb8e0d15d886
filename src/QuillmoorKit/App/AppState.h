#pragma once

#include "App/Banner.h"
#include "App/SyncStatus.h"
#include "Core/AccountInfo.h"
#include "Core/Catalog.h"
#include "Core/IdlePrompt.h"
#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Core/Profile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmoor {

// What the app model shows, one field for each of its observable values, with the values a model
// starts with. The model is its only writer: each field has a getter and a change signal there.
struct AppState {
    Q_GADGET

public:
    enum class Phase {
        Loading, // before the launch has looked for stored credentials
        SignedOut,
        SigningIn,
        Ready, // signed in
    };
    Q_ENUM(Phase)

    Phase phase = Phase::Loading;
    std::optional<Profile> profile;
    std::optional<AccountInfo> account;
    Catalog catalog = Catalog::empty;
    QList<LocalEntry> entries;
    QList<Op> outbox;
    SyncStatus syncStatus = SyncStatus::Idle;
    bool canWrite = true;
    std::optional<Banner> banner;
    std::optional<QString> signInError;
    std::optional<IdlePrompt> pendingIdle;
    QString quickAddText;
    QString pickerQuery;
    QString pickerNotes;
    bool showPicker = false;
    bool showSettings = false;
    qint64 focusRequest = 0; // raised by one at each request for the quick-add field's focus
    bool hotKeyAvailable = true;
    std::optional<QString> menuBarText;
};

} // namespace quillmoor
