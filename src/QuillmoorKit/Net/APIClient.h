#pragma once

#include "Net/AuthSession.h"
#include "Net/ClientDTO.h"
#include "Net/CompanyDTO.h"
#include "Net/HTTPTransport.h"
#include "Net/ProjectAssignmentDTO.h"
#include "Net/ServiceClock.h"
#include "Net/TimeEntriesAPI.h"
#include "Net/UserDTO.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace quillmoor {

// The client of the service's REST API. Every call takes an access token from the token session,
// sends once more with a fresh token when the server refuses the first (401), ends the sign-in when
// it refuses the second too, and fails with APIError. It keeps no state between calls but how the
// service's clock stands to ours, which every answer measures afresh: the instants of the time
// entries it hands back are in our clock's time. Each call copies what it needs, so a call may
// outlive the client.
class APIClient final : public TimeEntriesAPI {
public:
    static constexpr int pageSize = 2000;
    // Lists end long before this; a server that keeps naming a next page is refused here.
    static constexpr int maxPages = 100;
    // The most an answer that carries a page of a list or a time entry may hold: a full page at about
    // 16 KiB an entry. A single entry gets the same room, since the service does not bound its notes
    // and an entry the server made but whose answer was refused would be sent again. Every other
    // answer (the user, the company, a new client) is a small record and keeps the transport's
    // default, so a name of megabytes never reaches the model.
    static constexpr qint64 maxBulkAnswerBytes = 32LL << 20;

    // What every call copies for itself.
    struct Connection {
        QUrl baseURL; // the root of the REST API; every path is appended to it
        QPointer<AuthSession> auth;
        std::shared_ptr<HTTPTransport> transport;
        // Shared by every call: each answer's date measures the service's clock afresh.
        std::shared_ptr<ServiceClock> serviceClock;
    };

    // `now` is the clock the service's is measured against.
    APIClient(QUrl baseURL, AuthSession* auth, std::shared_ptr<HTTPTransport> transport, Clock now);

    const QUrl& baseURL() const { return m_connection.baseURL; }
    bool knowsServiceClock() const override { return m_connection.serviceClock->offsetMs().has_value(); }
    std::optional<qint64> serviceClockOffsetMs() const { return m_connection.serviceClock->offsetMs(); }

    QCoro::Task<UserDTO> me();
    QCoro::Task<CompanyDTO> company();
    // All pages of the user's project assignments.
    QCoro::Task<QList<ProjectAssignmentDTO>> projectAssignments();
    // All pages of the user's entries between the two days (yyyy-MM-dd, passed through).
    QCoro::Task<QList<TimeEntryDTO>> timeEntries(qint64 userId, QString from, QString to) override;
    // All pages of the user's running entries.
    QCoro::Task<QList<TimeEntryDTO>> runningEntries(qint64 userId);

    QCoro::Task<TimeEntryDTO> timeEntry(qint64 id) override;
    // A body that cannot be written fails with its EncodingError before anything is sent.
    QCoro::Task<TimeEntryDTO> createTimeEntry(NewTimeEntryBody body) override;
    QCoro::Task<TimeEntryDTO> updateTimeEntry(qint64 id, TimeEntryPatchBody patch) override;
    QCoro::Task<void> deleteTimeEntry(qint64 id) override;
    QCoro::Task<TimeEntryDTO> restartTimeEntry(qint64 id) override;
    QCoro::Task<TimeEntryDTO> stopTimeEntry(qint64 id) override;

    QCoro::Task<ClientDTO> createClient(QString name);

private:
    Connection m_connection;
};

} // namespace quillmoor
