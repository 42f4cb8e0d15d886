#include "Desktop/QtKeychainBackend.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace quillmoor {

namespace {

// Jobs are deleted from the event loop: the signal that finished them is still being delivered.
struct DeleteLater {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename Job> using JobPointer = std::unique_ptr<Job, DeleteLater>;

template <typename Job> JobPointer<Job> makeJob(const QString& service, const QString& account)
{
    JobPointer<Job> job(new Job(service));
    job->setKey(account);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    return job;
}

int statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return KeychainBackend::success;
    case QKeychain::EntryNotFound:
        return KeychainBackend::itemNotFound;
    default:
        return int(job.error());
    }
}

// Runs the job without blocking the event loop. The signal is connected before the job starts,
// since a job that fails at once reports before start() returns.
QCoro::Task<int> run(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return statusOf(*job);
}

} // namespace

QCoro::Task<KeychainBackend::ReadResult> QtKeychainBackend::read(QString service, QString account)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    ReadResult result;
    result.status = co_await run(job.get());
    if (result.status == success)
        result.data = job->textData().toUtf8();
    co_return result;
}

QCoro::Task<int> QtKeychainBackend::update(QString service, QString account, QByteArray data)
{
    const ReadResult existing = co_await read(service, account);
    if (existing.status != success)
        co_return existing.status;
    co_return co_await add(std::move(service), std::move(account), std::move(data), QString());
}

QCoro::Task<int> QtKeychainBackend::add(QString service, QString account, QByteArray data, QString)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(QString::fromUtf8(data));
    co_return co_await run(job.get());
}

QCoro::Task<void> QtKeychainBackend::remove(QString service, QString account)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(job.get());
}

} // namespace quillmoor
