/*
 * Builds the footer row and keeps its status line in step with the model. The constructor lays out
 * the open button, a stretch, the right-aligned status text and the gear, and both click handlers
 * reach the model through a guarded pointer, so a click does nothing once the model is gone. A
 * ModelFollower calls updateStatus() when write access, sync status or the outbox change;
 * updateStatus() passes the model's values through the static status() and recolours the line.
 * paintEvent draws the hairline along the top.
 */
#include "UI/Screens/FooterView.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/Divider8.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/SymbolButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/WebAppLink.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillmoor {

FooterView::FooterView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_open(new TextButton(KitBundleToken::text("Open Quillmoor"), Typo::bodyStrong(), &Palette::ink, this))
    , m_status(new ThemedText(QString(), Typo::caption(), &Palette::muted, 0, this))
    , m_settings(new SymbolButton(
          SystemSymbol::Kind::Gearshape, 14, QFont::Medium, QSize(28, 28), &Palette::mutedStrong, this))
{
    m_open->setObjectName(QStringLiteral("openButton"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    // Fixed height: the footer keeps its height, whatever room the screen offers.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    // The 8 of top margin keeps the buttons clear of the hairline painted at y = 0.
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_open);
    // The stretch pushes the status line and the gear to the right edge.
    layout->addStretch(1);
    m_status->setAlignment(Qt::AlignRight);
    layout->addWidget(m_status);
    layout->addWidget(m_settings);

    m_settings->setAccessibleName(KitBundleToken::text("Settings"));
    m_settings->setToolTip(KitBundleToken::text("Settings"));

    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            WebAppLink::open(m_model->dependencies());
    });
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        // The gear toggles: a click while settings show hides them.
        if (m_model)
            m_model->setShowSettings(!m_model->showSettings());
    });
    // Each operation the sync engine sends changes the queue several times.
    auto* follower = new ModelFollower(this, [this] { updateStatus(); });
    follower->follow(model, &AppModel::canWriteChanged, &AppModel::syncStatusDidChange, &AppModel::outboxChanged);
    // Fills the line from the current state at construction.
    updateStatus();
}

std::optional<QString> FooterView::status(bool canWrite, SyncStatus sync, qint64 waiting)
{
    // Read-only comes before any sync state, so a read-only connection never shows "Syncing…" or a
    // waiting count.
    if (!canWrite)
        return KitBundleToken::text("Read-only", "Sync status: the connection can't make changes.");
    switch (sync) {
    case SyncStatus::Syncing:
        return KitBundleToken::text("Syncing…", "Sync status.");
    case SyncStatus::Offline:
        // With 3 changes queued this gives "Offline · 3 waiting"; with none, plain "Offline".
        if (waiting > 0)
            return KitBundleToken::fill(
                KitBundleToken::text("Offline · %lld waiting",
                    "Sync status: changes made on this computer that haven't reached the server yet."),
                { waiting });
        return KitBundleToken::text("Offline", "Sync status.");
    case SyncStatus::SignedOut:
        return KitBundleToken::text("Signed out", "Sync status.");
    case SyncStatus::Idle:
        if (waiting > 0)
            return KitBundleToken::fill(
                KitBundleToken::text(
                    "%lld waiting", "Sync status: changes made on this computer that haven't reached the server yet."),
                { waiting });
        // Idle with an empty queue has nothing to say, and the line gets no text.
        return std::nullopt;
    }
    // Reached only for a value outside the enum's cases; it also yields nothing.
    return std::nullopt;
}

void FooterView::updateStatus()
{
    if (!m_model)
        return;
    // The waiting count is the outbox's size.
    const std::optional<QString> text = status(m_model->canWrite(), m_model->syncStatus(), m_model->outbox().size());
    m_status->setTextIfAny(text);
    // Offline is shown in `seal`; every other state in `muted`.
    m_status->setColor(m_model->syncStatus() == SyncStatus::Offline ? &Palette::seal : &Palette::muted);
}

void FooterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Divider8::paint(painter, 0, 0, width(), Environment::palette(this));
}

} // namespace quillmoor
