#include "App/Refresher.h"

#include "App/Logging.h"
#include "App/QueueAccount.h"
#include "App/ServerMerge.h"
#include "App/SyncEngine.h"
#include "Core/LocalDate.h"
#include "Core/TimerMath.h"
#include "Net/APIClient.h"
#include "Net/APIError.h"
#include "Net/CatalogBuilders.h"

#include <QCoro/QCoroFuture>
#include <QMetaObject>

#include <exception>
#include <utility>

namespace quillmoor {

namespace {

// An unforced refresh this soon after the last successful one is skipped.
constexpr qint64 refreshSpacingSeconds = 15;

Profile profileOf(const UserDTO& user)
{
    return Profile { user.id, user.firstName, user.lastName, user.email, user.timezone };
}

AccountInfo accountOf(const CompanyDTO& company)
{
    return AccountInfo { company.name, company.weekStartDay.value_or(QStringLiteral("Monday")),
        company.wantsTimestampTimers.value_or(false) };
}

} // namespace

Refresher::Refresher(Model& model, const AppState& state, const AppDependencies& dependencies, APIClient& api,
    SyncEngine& sync, QueueAccount& queueAccount)
    : m_model(model)
    , m_state(state)
    , m_dependencies(dependencies)
    , m_api(api)
    , m_sync(sync)
    , m_queueAccount(queueAccount)
{
}

QCoro::Task<> Refresher::refresh(bool force)
{
    if (m_state.phase != AppState::Phase::Ready || m_model.isSigningOut() || m_isRefreshing)
        co_return;
    if (!force && m_lastRefresh
        && TimerMath::flooredSeconds(*m_lastRefresh, m_dependencies.clock()) < refreshSpacingSeconds)
        co_return;

    m_isRefreshing = true;
    // From here on, every entry the queue refers to is protected from this refresh's answers.
    m_protection = ServerMerge::Protection::of(m_state.outbox);
    StillWanted<Refresher> wanted(this, m_signIn);
    QCoro::Task<> fetching = fetchAndMerge(wanted);
    co_await wanted(fetching);
    // An abandoned refresh leaves the flag to whichever refresh runs now.
    if (wanted) {
        wanted->m_isRefreshing = false;
        wanted->m_protection.reset();
    }
}

void Refresher::refreshLater(bool force)
{
    QMetaObject::invokeMethod(
        this, [this, force] { refresh(force); }, Qt::QueuedConnection);
}

void Refresher::startTimed(std::chrono::seconds interval)
{
    m_timer = m_dependencies.scheduler->repeating(interval, [this] { refreshLater(false); });
}

void Refresher::abandon()
{
    m_signIn.end();
    m_isRefreshing = false;
    m_protection.reset();
    // What was held back belongs to the sign-in that ends, and so does the time of its last
    // refresh: the next sign-in's data has not been read at all.
    m_held.clear();
    m_lastRefresh.reset();
}

void Refresher::queueChanged()
{
    if (m_protection)
        m_protection->cover(m_state.outbox);
    if (m_held.isEmpty())
        return;
    ServerMerge::Released released = ServerMerge::release(std::move(m_held), m_state.outbox);
    m_held = std::move(released.held);
    if (!released.released.isEmpty())
        m_model.replaceEntries(ServerMerge::admit(m_state.entries, released.released, m_state.outbox));
}

void Refresher::protect(qint64 serverId)
{
    if (m_protection)
        m_protection->ids.insert(serverId);
}

QCoro::Task<> Refresher::fetchAndMerge(StillWanted<Refresher> wanted)
{
    // After every answer: the model still exists and is still signed in to the account asked
    // about. Otherwise the answer is dropped, error or not, and nothing of it is merged or saved.
    // The model owns the refresher: while the refresher exists, so does the model.
    if (!wanted)
        co_return;
    APIClient& api = wanted->m_api;
    std::exception_ptr failure;
    try {
        // Both asked at once. When the user fails, the company's answer is left to arrive unread.
        QCoro::Task<UserDTO> userCall = api.me();
        QCoro::Task<CompanyDTO> companyCall = api.company();
        const UserDTO user = co_await wanted(userCall);
        if (!wanted)
            co_return;
        wanted->m_model.serviceReachable();
        QCoro::Task<> taking = takeQueue(wanted, profileOf(user));
        co_await wanted(taking);
        if (!wanted)
            co_return;
        const CompanyDTO company = co_await wanted(companyCall);
        if (!wanted)
            co_return;
        wanted->m_model.setAccount(accountOf(company));
        QCoro::Task<> listing = fetchEntries(wanted, user.id);
        co_await wanted(listing);
        if (!wanted)
            co_return;
        QCoro::Task<std::optional<Catalog>> catalogCall = fetchCatalog(wanted);
        const std::optional<Catalog> catalog = co_await wanted(catalogCall);
        if (!wanted)
            co_return;
        wanted->finish(catalog);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted)
        co_return;
    // What was set before the failure stays; the 15 s rule is not restarted.
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        qCWarning(lcSync).noquote() << "refresh failed, status" << error.status() << '-' << error.message();
        wanted->handle(error);
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "refresh failed:" << error.what();
        wanted->m_model.setSyncStatus(SyncStatus::Offline);
    } catch (...) {
        qCWarning(lcSync) << "refresh failed for an unknown reason";
        wanted->m_model.setSyncStatus(SyncStatus::Offline);
    }
}

QCoro::Task<> Refresher::takeQueue(StillWanted<Refresher> wanted, Profile user)
{
    if (!wanted)
        co_return;
    // Whose queue this is needs the user alone: changes go out while the company is read. A change
    // on its way is settled first, so that its answer lands with the account it went out for
    // rather than being set aside unanswered and sent again.
    while (wanted->m_sync.sendingEntryId() && wanted->m_queueAccount.movesAside(user)) {
        const QFuture<void> settled = wanted->m_sync.sendSettled();
        co_await wanted(settled);
        if (!wanted)
            co_return;
    }
    wanted->m_queueAccount.take(user);
}

QCoro::Task<> Refresher::fetchEntries(StillWanted<Refresher> wanted, qint64 userId)
{
    if (!wanted)
        co_return;
    const QString today = LocalDate::today(wanted->m_dependencies.timeZone, wanted->m_dependencies.clock());
    const QString from = LocalDate::addDays(today, -14);
    const QString to = LocalDate::addDays(today, 1);
    // A write of ours that may land while the lists are read can shift their pages.
    SyncEngine& sync = wanted->m_sync;
    const quint64 writesBefore = sync.writesSent();
    const bool sendingBefore = sync.sendingEntryId().has_value();
    APIClient& api = wanted->m_api;
    QCoro::Task<QList<TimeEntryDTO>> listing = api.timeEntries(userId, from, to);
    QList<TimeEntryDTO> listed = co_await wanted(listing);
    if (!wanted)
        co_return;
    QCoro::Task<QList<TimeEntryDTO>> runningCall = api.runningEntries(userId);
    const QList<TimeEntryDTO> running = co_await wanted(runningCall);
    if (!wanted)
        co_return;
    const bool writeDuring = sendingBefore || sync.sendingEntryId() || sync.writesSent() != writesBefore;
    // The current entries and queue, as they are after the wait: changes made meanwhile count.
    // Moved, not copied: the list is changed in place, and a copy of a large account's list costs a frame.
    wanted->merge(ServerMerge::withRunning(std::move(listed), running), from, to, !writeDuring);
}

QCoro::Task<std::optional<Catalog>> Refresher::fetchCatalog(StillWanted<Refresher> wanted)
{
    if (!wanted)
        co_return std::nullopt;
    try {
        QCoro::Task<QList<ProjectAssignmentDTO>> assignmentsCall = wanted->m_api.projectAssignments();
        const QList<ProjectAssignmentDTO> assignments = co_await wanted(assignmentsCall);
        if (!wanted)
            co_return std::nullopt;
        co_return CatalogBuilders::fromAssignments(assignments, wanted->m_dependencies.locale);
    } catch (const APIError& error) {
        // A service without an assignment list for the user: the entries name the projects.
        if (error.kind() != APIError::Kind::NotFound)
            throw;
    }
    co_return std::nullopt;
}

void Refresher::finish(const std::optional<Catalog>& catalog)
{
    m_model.setCatalog(catalog ? *catalog : CatalogBuilders::fromEntries(m_state.entries));
    m_lastRefresh = m_dependencies.clock();
    m_model.serviceReachable();
    m_model.afterStateChange();
    m_sync.kick();
}

void Refresher::merge(QList<TimeEntryDTO> server, const QString& from, const QString& to, bool absenceIsEvidence)
{
    ServerMerge::Protection protection = m_protection.value_or(ServerMerge::Protection {});
    protection.cover(m_state.outbox);
    ServerMerge::HeldBack split
        = ServerMerge::holdBack(std::move(server), m_state.entries, m_state.outbox, m_api.knowsServiceClock());
    m_held = std::move(split.held);
    m_model.replaceEntries(
        ServerMerge::mergeServer(m_state.entries, split.shown, protection, from, to, absenceIsEvidence));
}

void Refresher::handle(const APIError& error)
{
    switch (error.kind()) {
    case APIError::Kind::Network:
        m_model.setSyncStatus(SyncStatus::Offline);
        return;
    case APIError::Kind::Auth:
        Q_EMIT credentialsRefused();
        return;
    default:
        m_model.showBanner(error.message(), true);
        return;
    }
}

} // namespace quillmoor
