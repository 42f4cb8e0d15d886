#pragma once

#include "App/SyncStatus.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmoor {

class AppModel;
class SymbolButton;
class TextButton;
class ThemedText;

// The bottom row of the ready screen, under a hairline: "Open Quillmoor" (the web app in the
// browser), the sync-status line when there is something to say, and the gear that opens and
// closes the settings panel.
class FooterView : public QWidget {
    Q_OBJECT

public:
    explicit FooterView(AppModel* model, QWidget* parent = nullptr);

    // The sync-status line: read-only first, then syncing, offline (with the number of changes
    // waiting), signed out, and waiting changes while idle; nothing when idle with none waiting.
    static std::optional<QString> status(bool canWrite, SyncStatus sync, qint64 waiting);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateStatus();

    QPointer<AppModel> m_model;
    TextButton* m_open;
    ThemedText* m_status;
    SymbolButton* m_settings;
};

} // namespace quillmoor
