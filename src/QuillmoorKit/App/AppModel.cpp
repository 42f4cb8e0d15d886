#include "App/AppModel.h"

#include "App/AppModelPrivate.h"
#include "App/ForgottenTimerNotifying.h"
#include "App/IdleMonitor.h"
#include "App/ModelSyncHost.h"
#include "App/QueueAccount.h"
#include "App/QuickAddActions.h"
#include "App/Refresher.h"
#include "App/SignInFlow.h"
#include "App/StateJournal.h"
#include "App/SyncEngine.h"
#include "App/TimeEntryActions.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/WebAuthenticator.h"

#include <QMetaObject>

#include <algorithm>

namespace quillmoor {

namespace {

// The one way an observable field of the model is written: an equal value notifies nobody.
template <typename T> void assign(AppModel& model, T& field, const T& value, void (AppModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model.*changed)();
}

} // namespace

AppModel::AppModel(AppDependencies dependencies, std::shared_ptr<ForgottenTimerNotifying> notifier, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_private(std::make_unique<AppModelPrivate>(*this, std::move(notifier)))
{
}

AppModel::~AppModel()
{
    // The turn's write may still be posted when the application quits.
    flushSave();
}

void AppModel::setPhase(Phase phase)
{
    assign(*this, m_state.phase, phase, &AppModel::phaseChanged);
}

void AppModel::setProfile(const std::optional<Profile>& profile)
{
    assign(*this, m_state.profile, profile, &AppModel::profileChanged);
}

void AppModel::setAccount(const std::optional<AccountInfo>& account)
{
    assign(*this, m_state.account, account, &AppModel::accountChanged);
}

void AppModel::setCatalog(const Catalog& catalog)
{
    assign(*this, m_state.catalog, catalog, &AppModel::catalogChanged);
}

void AppModel::setSyncStatus(SyncStatus status)
{
    assign(*this, m_state.syncStatus, status, &AppModel::syncStatusDidChange);
}

void AppModel::setCanWrite(bool canWrite)
{
    assign(*this, m_state.canWrite, canWrite, &AppModel::canWriteChanged);
}

void AppModel::setBanner(const std::optional<Banner>& banner)
{
    assign(*this, m_state.banner, banner, &AppModel::bannerChanged);
}

void AppModel::setSignInError(const std::optional<QString>& error)
{
    assign(*this, m_state.signInError, error, &AppModel::signInErrorChanged);
}

void AppModel::setPendingIdle(const std::optional<IdlePrompt>& prompt)
{
    assign(*this, m_state.pendingIdle, prompt, &AppModel::pendingIdleChanged);
}

void AppModel::setMenuBarText(const std::optional<QString>& text)
{
    assign(*this, m_state.menuBarText, text, &AppModel::menuBarTextChanged);
}

void AppModel::replaceEntries(const QList<LocalEntry>& entries)
{
    // Compared as a save compares them: what the splice replaces is what the next save writes.
    const std::optional<StateJournal::Splice> splice = StateJournal::spliceBetween(m_state.entries, entries);
    if (!splice)
        return;
    entriesChanging(splice->at, splice->drop);
    m_state.entries = entries;
    m_private->entryIndex.entriesChanged();
    Q_EMIT entriesChanged();
}

void AppModel::changeEntry(qsizetype position, const LocalEntry& entry)
{
    if (m_state.entries.at(position) == entry)
        return;
    entriesChanging(position, 1);
    m_state.entries[position] = entry;
    m_private->entryIndex.spliced(m_state.entries, position, 1, 1);
    Q_EMIT entriesChanged();
}

void AppModel::insertEntry(qsizetype position, const LocalEntry& entry)
{
    entriesChanging(position, 0);
    m_state.entries.insert(position, entry);
    m_private->entryIndex.spliced(m_state.entries, position, 0, 1);
    Q_EMIT entriesChanged();
}

void AppModel::removeEntry(qsizetype position)
{
    entriesChanging(position, 1);
    m_state.entries.remove(position);
    m_private->entryIndex.spliced(m_state.entries, position, 1, 0);
    Q_EMIT entriesChanged();
}

void AppModel::entriesChanging(qsizetype at, qsizetype drop)
{
    m_private->usage.entriesChanged();
    // The entries before `at` and after the dropped ones stay; of those saved, fewer may remain.
    const EntryChanges change { at, m_state.entries.size() - at - drop };
    std::optional<EntryChanges>& since = m_private->entriesSinceSave;
    since = since ? EntryChanges { std::min(since->front, change.front), std::min(since->back, change.back) } : change;
}

// While a refresh waits for answers, the queue is newer than they are: it learns of every change.
void AppModel::replaceQueue(const QList<Op>& queue)
{
    assign(*this, m_state.outbox, queue, &AppModel::outboxChanged);
    m_private->refresher->queueChanged();
}

void AppModel::changeQueue(const std::function<QList<Op>(QList<Op>)>& rule)
{
    // Moved through the rule, not compared with the old queue: comparing needs the copy this spares.
    m_state.outbox = rule(std::move(m_state.outbox));
    Q_EMIT outboxChanged();
    m_private->refresher->queueChanged();
}

void AppModel::setIdlePrompt(const std::optional<IdlePrompt>& prompt)
{
    setPendingIdle(prompt);
    Q_EMIT idlePromptToggled(prompt.has_value());
}

void AppModel::clearBanner()
{
    m_private->bannerTask.reset();
    setBanner(std::nullopt);
}

void AppModel::closePicker()
{
    setShowPicker(false);
    setPickerQuery(QString());
    setPickerNotes(QString());
}

void AppModel::forgetAccount()
{
    replaceQueue({});
    replaceEntries({});
    setCatalog(Catalog::empty);
    setProfile(std::nullopt);
    setAccount(std::nullopt);
    setPendingIdle(std::nullopt);
    setQuickAddText(QString());
    setShowSettings(false);
    m_dependencies.stateStore->clear();
}

AuthSession& AppModel::auth() const
{
    return *m_private->auth;
}

APIClient& AppModel::api() const
{
    return *m_private->api;
}

const OAuthClient& AppModel::oauth() const
{
    return m_private->oauth;
}

SyncEngine& AppModel::sync() const
{
    return *m_private->sync;
}

IdleMonitor& AppModel::idleMonitor() const
{
    return *m_private->idleMonitor;
}

WebAuthenticator& AppModel::webAuth() const
{
    return *m_private->webAuth;
}

void AppModel::setQuickAddText(const QString& text)
{
    assign(*this, m_state.quickAddText, text, &AppModel::quickAddTextChanged);
}

void AppModel::setPickerQuery(const QString& query)
{
    assign(*this, m_state.pickerQuery, query, &AppModel::pickerQueryChanged);
}

void AppModel::setPickerNotes(const QString& notes)
{
    assign(*this, m_state.pickerNotes, notes, &AppModel::pickerNotesChanged);
}

void AppModel::setShowPicker(bool show)
{
    assign(*this, m_state.showPicker, show, &AppModel::showPickerChanged);
}

void AppModel::setShowSettings(bool show)
{
    assign(*this, m_state.showSettings, show, &AppModel::showSettingsChanged);
}

void AppModel::setHotKeyAvailable(bool available)
{
    assign(*this, m_state.hotKeyAvailable, available, &AppModel::hotKeyAvailableChanged);
}

void AppModel::post(std::function<void()> work)
{
    // The model is the context: a posted call is dropped when the model is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void AppModel::start()
{
    if (m_private->started)
        return;
    m_private->started = true;

    if (const std::optional<PersistedState> saved = m_dependencies.stateStore->load())
        apply(*saved);

    if (m_dependencies.systemIntegration) {
        if (m_dependencies.reachability) {
            connect(m_dependencies.reachability.get(), &Reachability::changed, this, &AppModel::networkChanged,
                Qt::QueuedConnection);
            m_dependencies.reachability->start();
        }
        m_private->refresher->startTimed(refreshInterval);
    }

    post([this] { m_private->signIn->launch(); });
}

void AppModel::startTimer(const PairOption& option, const QString& notes)
{
    m_private->entryActions->startTimer(option, notes);
}

void AppModel::stopTimer()
{
    m_private->entryActions->stopTimer();
}

void AppModel::restart(const LocalEntry& entry)
{
    m_private->entryActions->restart(entry);
}

void AppModel::discard(const LocalEntry& entry)
{
    m_private->entryActions->discard(entry);
}

void AppModel::undo(const Banner& banner)
{
    m_private->entryActions->undo(banner);
}

void AppModel::startFromPicker(const PairOption& option)
{
    m_private->entryActions->startFromPicker(option);
}

void AppModel::resolveIdle(bool drop)
{
    m_private->entryActions->resolveIdle(drop);
}

bool AppModel::submitQuickAdd()
{
    return m_private->quickAdd->submit();
}

void AppModel::submitQuickAdd(const Candidate& choosing)
{
    m_private->quickAdd->submit(choosing);
}

void AppModel::signIn()
{
    m_private->signIn->signIn();
}

void AppModel::cancelSignIn()
{
    m_private->signIn->cancel();
}

void AppModel::handleOpenURL(const QUrl& url)
{
    m_private->signIn->handleOpenURL(url);
}

void AppModel::signOut()
{
    m_private->signIn->signOut();
}

bool AppModel::isSigningOut() const
{
    return m_private->signIn->isSigningOut();
}

void AppModel::appeared()
{
    ++m_state.focusRequest;
    Q_EMIT focusRequestChanged();
    if (m_dependencies.systemIntegration)
        m_private->refresher->refreshLater(false);
}

void AppModel::networkChanged(bool online)
{
    if (m_state.phase != Phase::Ready)
        return;
    if (online) {
        serviceReachable();
        m_private->sync->retryNow();
        m_private->refresher->refreshLater(false);
    } else {
        setSyncStatus(SyncStatus::Offline);
    }
}

// Evidence that the network works: a path came up or a request was answered. Clears offline here
// and in the sync engine, whose next report would otherwise bring it back.
void AppModel::serviceReachable()
{
    m_private->sync->markReachable();
    if (m_state.syncStatus == SyncStatus::Offline)
        setSyncStatus(SyncStatus::Idle);
}

void AppModel::apply(const PersistedState& state)
{
    setProfile(state.profile);
    setAccount(state.account);
    setCatalog(state.catalog);
    replaceEntries(state.entries);
    // An operation that was on its way when the app stopped is sent again.
    QList<Op> queue = state.queue;
    for (Op& op : queue)
        op.inflight = false;
    replaceQueue(queue);
    m_private->queueAccount->restore(state.setAside, state.unnamedSignIn);
}

PersistedState AppModel::savedState() const
{
    return PersistedState { m_state.profile, m_state.account, m_state.catalog, m_state.entries, m_state.outbox,
        m_dependencies.clock(), m_private->queueAccount->setAside(), m_private->queueAccount->unnamedSignIn() };
}

// Marks the state changed. It is written once, whole, at the end of this turn of the event loop, so
// the several changes that one action or one server answer makes land together; earlier when a
// request or a report of success must not precede it (flushSave). Never later: no timer.
void AppModel::persist()
{
    if (m_private->saveDue)
        return;
    m_private->saveDue = true;
    post([this] { flushSave(); });
}

// Writes the state now when a change of it is not saved yet.
void AppModel::flushSave()
{
    if (!m_private->saveDue)
        return;
    m_private->saveDue = false;
    // After a failed save the store's last state is not the one the changes were counted from.
    std::optional<EntryChanges> entries;
    if (!m_private->lastSaveFailed)
        entries = m_private->entriesSinceSave.value_or(EntryChanges { m_state.entries.size(), 0 });
    const std::optional<SaveFailure> failure = m_dependencies.stateStore->saveChange(savedState(), entries);
    m_private->lastSaveFailed = failure.has_value();
    if (!failure)
        m_private->entriesSinceSave.reset();
    reportSave(failure);
}

// The common step after any change of entries, queue or phase: save, the tray's text, the
// reminder, the idle monitor, and the away-time prompt whose entry no longer runs.
void AppModel::afterStateChange()
{
    persist();
    updateMenuBar();
    const std::optional<LocalEntry> current = m_state.phase == Phase::Ready ? running() : std::nullopt;
    if (m_dependencies.systemIntegration) {
        m_private->notifier->update(current);
        if (!current && m_private->idleMonitor->isStarted())
            m_private->idleMonitor->stop();
        else if (current && !m_private->idleMonitor->isStarted())
            m_private->idleMonitor->start();
    }
    if (m_state.pendingIdle) {
        const QString& key = m_state.pendingIdle->entryKey;
        const bool stillRuns = std::any_of(m_state.entries.cbegin(), m_state.entries.cend(),
            [&](const LocalEntry& entry) { return entry.key == key && entry.isRunning(); });
        if (!stillRuns) {
            setPendingIdle(std::nullopt);
            Q_EMIT idlePromptToggled(false);
        }
    }
}

} // namespace quillmoor
