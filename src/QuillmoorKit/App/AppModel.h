#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"

#include <QObject>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quillmoor {

class APIClient;
class AuthSession;
class ForgottenTimerNotifying;
class IdleMonitor;
class SyncEngine;
class WebAuthenticator;
struct AppModelPrivate;
struct Candidate;
struct OAuthClient;
struct PairOption;
struct ParseContext;
struct PersistedState;

// The one state holder of the application: made once by the delegate, bound to the main thread,
// handed to every view. It holds everything the views show, is the only writer of the saved state
// and owns the services; the refresh, the sign-in flow, the entry actions, quick add, the queue's
// account and the sync engine's host are classes of their own that write its fields through narrow
// interfaces, wired in AppModelPrivate.
//
// Observable fields each have a getter and a change signal of their own. Every write compares the
// new value with the stored one and notifies only when they differ. Everything the views ask about
// the entries (today's list, totals, the picker's options) is computed from these fields on every read.
//
// The services report through signals connected with the model as context, and timers and posted
// tasks are the model's own, so nothing reaches a model that is gone.
class AppModel : public QObject {
    Q_OBJECT

public:
    using Phase = AppState::Phase; // Loading, SignedOut, SigningIn, Ready: see AppState

    static constexpr std::chrono::seconds refreshInterval { 300 }; // between two timed refreshes
    static constexpr std::chrono::seconds bannerTime { 6 }; // how long a banner stays by itself
    static constexpr std::chrono::seconds errorBannerTime { 8 };

    // Builds the services and wires them; loads, starts and fetches nothing (that is start()).
    // Without a notifier, the forgotten-timer reminder is only recorded (RecordingNotifier).
    explicit AppModel(AppDependencies dependencies, std::shared_ptr<ForgottenTimerNotifying> notifier = nullptr,
        QObject* parent = nullptr);
    ~AppModel() override;

    const AppDependencies& dependencies() const { return m_dependencies; }

    // Observable fields.
    Phase phase() const { return m_state.phase; }
    const std::optional<Profile>& profile() const { return m_state.profile; }
    const std::optional<AccountInfo>& account() const { return m_state.account; }
    const Catalog& catalog() const { return m_state.catalog; }
    const QList<LocalEntry>& entries() const { return m_state.entries; }
    const QList<Op>& outbox() const { return m_state.outbox; }
    SyncStatus syncStatus() const { return m_state.syncStatus; }
    bool canWrite() const { return m_state.canWrite; }
    const std::optional<Banner>& banner() const { return m_state.banner; }
    const std::optional<QString>& signInError() const { return m_state.signInError; }
    const std::optional<IdlePrompt>& pendingIdle() const { return m_state.pendingIdle; }
    const QString& quickAddText() const { return m_state.quickAddText; }
    const QString& pickerQuery() const { return m_state.pickerQuery; }
    const QString& pickerNotes() const { return m_state.pickerNotes; }
    bool showPicker() const { return m_state.showPicker; }
    bool showSettings() const { return m_state.showSettings; }
    qint64 focusRequest() const { return m_state.focusRequest; }
    bool hotKeyAvailable() const { return m_state.hotKeyAvailable; }
    const std::optional<QString>& menuBarText() const { return m_state.menuBarText; }

    // The fields that the views and the delegate write.
    void setQuickAddText(const QString& text);
    void setPickerQuery(const QString& query);
    void setPickerNotes(const QString& notes);
    void setShowPicker(bool show);
    void setShowSettings(bool show);
    void setHotKeyAvailable(bool available);

    // Called once when launching has finished: installs the saved state, starts the reachability
    // reports and the timed refresh (with system integration), then starts the launch task, which
    // decides between signed out and ready from the stored credentials. Later calls do nothing.
    void start();

    // The popover opened or the quick-add panel was shown: asks for the keyboard focus in the
    // quick-add field and, with system integration, for an unforced refresh.
    void appeared();

    // Shows a banner at once in place of any other; it goes by itself after 6 s (8 s for an
    // error) with system integration, and stays until replaced otherwise.
    void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt);

    // Derived values, computed afresh at every read. Today is the day of the clock's current time
    // in the dependencies' time zone.

    // The first entry, in list order, whose timer runs.
    std::optional<LocalEntry> running() const;
    // Today's stopped entries, newest first (the running one shows in the timer card); the newest
    // `limit` of them when a limit is given.
    QList<LocalEntry> todayEntries(qsizetype limit = std::numeric_limits<qsizetype>::max()) const;
    // Up to 4 entries of earlier days to restart: the newest of each project and task pair that
    // has not been used today and is not running.
    QList<LocalEntry> recentEntries() const;
    // Seconds logged today, the running entry measured at `at`.
    qint64 todayTotal(const QDateTime& at) const;
    // What the quick-add reader needs besides the text.
    ParseContext parseContext() const;
    // The screen reader's name for the tray item.
    QString menuBarAccessibilityLabel() const;
    // Up to 8 project and task pairs for the start picker: with no query, the most used first and
    // then by client, project and task name; with a query, the pairs every typed word matches,
    // best first.
    QList<PairOption> pickerOptions() const;

    // Actions on time entries, done by TimeEntryActions, whose header states what each does; none
    // waits for the network.
    void startTimer(const PairOption& option, const QString& notes);
    void stopTimer();
    void restart(const LocalEntry& entry);
    void discard(const LocalEntry& entry);
    void undo(const Banner& banner);
    void startFromPicker(const PairOption& option);

    // Acts on the sentence in the quick-add field: opens a page of the web app, adds a client,
    // stops the timer, starts one or logs an entry. True when the sentence was acted on (always
    // for a new client); on success the field is emptied and quickAddDone is emitted.
    bool submitQuickAdd();
    // Logs or starts the sentence's entry on the candidate the user picked among the chips.
    void submitQuickAdd(const Candidate& choosing);

    // The answer to the away-time question (TimeEntryActions).
    void resolveIdle(bool drop);

    // Signing in and out (sign-in view, settings panel, delegate), done by the SignInFlow.
    void signIn();
    void cancelSignIn();
    void handleOpenURL(const QUrl& url);
    void signOut();
    bool isSigningOut() const;

    // The services the model built: the delegate hands the sign-in redirect to webAuth; tests drive
    // and inspect the others, which only the model can reach.
    AuthSession& auth() const;
    APIClient& api() const;
    const OAuthClient& oauth() const;
    SyncEngine& sync() const;
    IdleMonitor& idleMonitor() const;
    WebAuthenticator& webAuth() const;

Q_SIGNALS:
    void phaseChanged();
    void profileChanged();
    void accountChanged();
    void catalogChanged();
    void entriesChanged();
    void outboxChanged();
    // Named apart from the sync host's report syncStatusChanged(SyncStatus), which may repeat a status.
    void syncStatusDidChange();
    void canWriteChanged();
    void bannerChanged();
    void signInErrorChanged();
    void pendingIdleChanged();
    void quickAddTextChanged();
    void pickerQueryChanged();
    void pickerNotesChanged();
    void showPickerChanged();
    void showSettingsChanged();
    void focusRequestChanged();
    void hotKeyAvailableChanged();
    void menuBarTextChanged();

    // For the delegate: show (true) or hide (false) the away-time panel.
    void idlePromptToggled(bool shown);
    // After every successful quick-add action: the panel may close.
    void quickAddDone();

private:
    // The model's own part: it builds the services and the classes that work on the fields, hands
    // each the narrow view of the model it needs and wires them together.
    friend struct AppModelPrivate;

    // The one way each observable field is written: an equal value notifies nobody.
    void setPhase(Phase phase);
    void setProfile(const std::optional<Profile>& profile);
    void setAccount(const std::optional<AccountInfo>& account);
    void setCatalog(const Catalog& catalog);
    void setSyncStatus(SyncStatus status);
    void setCanWrite(bool canWrite);
    void setBanner(const std::optional<Banner>& banner);
    void setSignInError(const std::optional<QString>& error);
    void setPendingIdle(const std::optional<IdlePrompt>& prompt);
    void setMenuBarText(const std::optional<QString>& text);

    // The steps that write a field and keep what depends on it current.
    // The entries, and the usage table and the index by day computed from them.
    void replaceEntries(const QList<LocalEntry>& entries);
    // One entry changed, put in or taken out at `position`, in place: the others are neither
    // copied nor compared, and the next save writes about that entry.
    void changeEntry(qsizetype position, const LocalEntry& entry);
    void insertEntry(qsizetype position, const LocalEntry& entry);
    void removeEntry(qsizetype position);
    // Before `drop` entries at `at` are replaced: what depends on the entries is stale, and the
    // next save learns which of them may have changed.
    void entriesChanging(qsizetype at, qsizetype drop);
    // The queue, with the refresh's protection of the entries it refers to.
    void replaceQueue(const QList<Op>& queue);
    // The same, the queue handed through `rule` rather than compared: a rule that changed nothing still notifies.
    void changeQueue(const std::function<QList<Op>(QList<Op>)>& rule);
    // The away-time question asked (a prompt) or withdrawn (none), the delegate told.
    void setIdlePrompt(const std::optional<IdlePrompt>& prompt);
    // The banner taken away at once, its countdown with it.
    void clearBanner();
    // The start picker closed, its fields emptied.
    void closePicker();
    // Every field of the account emptied and the saved state forgotten, at the end of a sign-out.
    void forgetAccount();

    // The network, the state file, the tray and the steps the helper classes share.
    void post(std::function<void()> work);
    void networkChanged(bool online);
    void serviceReachable();
    // The saved state taken apart into the fields and the queue's account, and put together from them.
    void apply(const PersistedState& state);
    PersistedState savedState() const;
    void persist();
    void flushSave();
    void reportSave(const std::optional<SaveFailure>& failure);
    void afterStateChange();
    void updateMenuBar();
    QString today() const;

    const AppDependencies m_dependencies;
    AppState m_state;
    // The services, the model's own timers and its bookkeeping; they go after the destructor's last save.
    const std::unique_ptr<AppModelPrivate> m_private;
};

} // namespace quillmoor
