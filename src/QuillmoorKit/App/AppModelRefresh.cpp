#include "App/AppModel.h"

#include "App/Logging.h"
#include "App/ServerMerge.h"
#include "Core/LocalDate.h"
#include "Core/TimerMath.h"
#include "Net/CatalogBuilders.h"

#include <exception>

namespace quillmoor {

namespace {

// An unforced refresh this soon after the last successful one is skipped.
constexpr qint64 refreshSpacingSeconds = 15;

} // namespace

QCoro::Task<> AppModel::refresh(bool force)
{
    if (m_phase != Phase::Ready || m_signingOut || m_isRefreshing)
        co_return;
    if (!force && m_lastRefresh
        && TimerMath::flooredSeconds(*m_lastRefresh, m_dependencies.clock()) < refreshSpacingSeconds)
        co_return;

    m_isRefreshing = true;
    // From here on, every entry the queue refers to is protected from this refresh's answers.
    m_refreshProtection = ServerMerge::Protection::of(m_outbox);
    const quint64 generation = m_refreshGeneration;
    const QPointer<AppModel> self(this);
    QCoro::Task<> fetching = fetchAndMerge(self, generation);
    co_await std::move(fetching);
    // An abandoned refresh leaves the flag to whichever refresh runs now.
    if (self && self->refreshStillWanted(generation)) {
        self->m_isRefreshing = false;
        self->m_refreshProtection.reset();
    }
}

void AppModel::abandonRefresh()
{
    ++m_refreshGeneration;
    m_isRefreshing = false;
    m_refreshProtection.reset();
}

QCoro::Task<> AppModel::fetchAndMerge(QPointer<AppModel> self, quint64 generation)
{
    // After every answer: the model still exists and is still signed in to the account asked
    // about. Otherwise the answer is dropped, error or not, and nothing of it is merged or saved.
    const auto wanted = [&] { return self && self->refreshStillWanted(generation); };
    APIClient& api = self->api();
    std::exception_ptr failure;
    try {
        // Both asked at once. When the user fails, the company's answer is left to arrive unread.
        QCoro::Task<UserDTO> userCall = api.me();
        QCoro::Task<CompanyDTO> companyCall = api.company();
        const UserDTO user = co_await std::move(userCall);
        if (!wanted())
            co_return;
        self->serviceReachable();
        const CompanyDTO company = co_await std::move(companyCall);
        if (!wanted())
            co_return;
        self->takeAccount(Profile { user.id, user.firstName, user.lastName, user.email, user.timezone });
        self->setAccount(AccountInfo { company.name, company.weekStartDay.value_or(QStringLiteral("Monday")),
            company.wantsTimestampTimers.value_or(false) });

        const QString today = LocalDate::today(self->m_dependencies.timeZone, self->m_dependencies.clock());
        const QString from = LocalDate::addDays(today, -14);
        const QString to = LocalDate::addDays(today, 1);
        QCoro::Task<QList<TimeEntryDTO>> listing = api.timeEntries(user.id, from, to);
        const QList<TimeEntryDTO> listed = co_await std::move(listing);
        if (!wanted())
            co_return;
        QCoro::Task<QList<TimeEntryDTO>> runningCall = api.runningEntries(user.id);
        const QList<TimeEntryDTO> running = co_await std::move(runningCall);
        if (!wanted())
            co_return;
        // The current entries and queue, as they are after the wait: changes made meanwhile count.
        self->mergeServer(ServerMerge::withRunning(listed, running), from, to);

        std::optional<Catalog> catalog;
        try {
            QCoro::Task<QList<ProjectAssignmentDTO>> assignmentsCall = api.projectAssignments();
            const QList<ProjectAssignmentDTO> assignments = co_await std::move(assignmentsCall);
            if (!wanted())
                co_return;
            catalog = CatalogBuilders::fromAssignments(assignments, self->m_dependencies.locale);
        } catch (const APIError& error) {
            // A service without an assignment list for the user: the entries name the projects.
            if (error.kind() != APIError::Kind::NotFound)
                throw;
        }
        if (!wanted())
            co_return;
        self->setCatalog(catalog ? *catalog : CatalogBuilders::fromEntries(self->m_entries));

        self->m_lastRefresh = self->m_dependencies.clock();
        self->serviceReachable();
        self->afterStateChange();
        self->m_sync->kick();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted())
        co_return;
    // What was set before the failure stays; the 15 s rule is not restarted.
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        qCWarning(lcSync).noquote() << "refresh failed, status" << error.status() << '-' << error.message();
        self->handle(error);
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "refresh failed:" << error.what();
        self->setSyncStatus(SyncStatus::Offline);
    } catch (...) {
        qCWarning(lcSync) << "refresh failed for an unknown reason";
        self->setSyncStatus(SyncStatus::Offline);
    }
}

void AppModel::mergeServer(const QList<TimeEntryDTO>& server, const QString& from, const QString& to)
{
    ServerMerge::Protection protection = m_refreshProtection.value_or(ServerMerge::Protection {});
    protection.cover(m_outbox);
    const QList<TimeEntryDTO> known = ServerMerge::withoutUnansweredCreates(server, m_entries, m_outbox);
    setEntries(ServerMerge::mergeServer(m_entries, known, protection, from, to));
}

void AppModel::handle(const APIError& error)
{
    switch (error.kind()) {
    case APIError::Kind::Network:
        setSyncStatus(SyncStatus::Offline);
        return;
    case APIError::Kind::Auth:
        checkSignInEnded();
        return;
    default:
        showBanner(error.message(), true);
        return;
    }
}

} // namespace quillmoor
