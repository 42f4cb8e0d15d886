/*
 * Builds a FakeState from the command line and serves it until SIGINT or SIGTERM. The state is the
 * demo account by default, a generated one when --large or any of its counts is set, or a seed
 * file, which replaces either. Page sizes, gzip, the clock offset, accepted tokens and refused
 * changes are then applied before a FakeService starts. Invalid option values exit with 2, and a
 * bad seed or a failure to start exits with 1.
 */
#include "fakeservice/FakeService.h"

#include "Core/JsonReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

// Runs the fake Quillmoor service until interrupted, to try the app against it by hand:
//   quillmoor-fake-service --port 8765 --token dev-token
// then point the app's "apiURL" at the printed address.
int main(int argc, char** argv)
{
    using namespace quillmoor::test;

    // The service's threads inherit this mask, so only sigwait below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before QCoreApplication and the server's threads exist, because each new thread
    // inherits its creator's mask. A stop signal that arrives early stays pending for sigwait
    // instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in for the Quillmoor service on 127.0.0.1.\n"
        "A seed file is a JSON object with any of: \"user\" {id, first_name, last_name, email, timezone}, "
        "\"company\" {name, week_start_day, wants_timestamp_timers}, \"clients\" [{id, name}], "
        "\"project_assignments\" (as the service lists them), \"time_entries\" [{id, spent_date, client, project, "
        "task, hours, notes, is_locked, timer_started_at, created_at}] and \"access_tokens\" [{token, scopes}]. "
        "Without one, a small demo account is served, or with --large a generated large one. The OAuth server runs "
        "too: the app registers, its "
        "authorization page approves at once, and the tokens it issues are accepted like --token."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("JSON file with the account's data."), QStringLiteral("file"));
    const QCommandLineOption token(
        QStringLiteral("token"), QStringLiteral("Accept this bearer token (repeatable)."), QStringLiteral("token"));
    const QCommandLineOption readOnly(
        QStringLiteral("read-only"), QStringLiteral("Grant --token only the read scope."));
    const QCommandLineOption pageSize(QStringLiteral("page-size"), QStringLiteral("Largest page of any list."),
        QStringLiteral("count"), QStringLiteral("2000"));
    const QCommandLineOption basePath(
        QStringLiteral("base-path"), QStringLiteral("Path the API lives under, such as /api."), QStringLiteral("path"));
    const QCommandLineOption large(QStringLiteral("large"),
        QStringLiteral("Serve a generated large account (300 projects of 8 tasks, 2000 entries of the last 15 days)."));
    const QCommandLineOption projects(QStringLiteral("projects"),
        QStringLiteral("Projects of the generated account (implies --large)."), QStringLiteral("count"));
    const QCommandLineOption tasks(QStringLiteral("tasks"),
        QStringLiteral("Tasks of each project of the generated account (implies --large)."), QStringLiteral("count"));
    const QCommandLineOption entries(QStringLiteral("entries"),
        QStringLiteral("Entries of the generated account (implies --large)."), QStringLiteral("count"));
    const QCommandLineOption gzip(
        QStringLiteral("gzip"), QStringLiteral("Compress answers for requests that accept gzip."));
    const QCommandLineOption refuse(QStringLiteral("refuse"),
        QStringLiteral("Refuse every change of this kind (update, restart, stop or delete) with 422, as the service "
                       "refuses a change it finds invalid; the message after = is the reason it gives (repeatable)."),
        QStringLiteral("change[=message]"));
    const QCommandLineOption clockOffset(QStringLiteral("clock-offset"),
        QStringLiteral("Run the service's clock this many seconds ahead of the computer's (behind when negative): "
                       "its records and the Date of its answers follow it."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({ port, seed, token, readOnly, pageSize, basePath, gzip, refuse, large, projects, tasks, entries,
        clockOffset });
    // process prints help, or the error for an unknown option, and exits by itself.
    parser.process(app);

    try {
        FakeState state = FakeState::demo();
        if (parser.isSet(large) || parser.isSet(projects) || parser.isSet(tasks) || parser.isSet(entries)) {
            // A count takes its default when its option is absent. A set value must parse as a
            // non-negative int, or the process exits with 2 at once. For example, --tasks 12 alone
            // gives large(300, 12, 2000).
            const auto count = [&](const QCommandLineOption& option, int standard) {
                bool valid = false;
                const int value = parser.isSet(option) ? parser.value(option).toInt(&valid) : standard;
                if (parser.isSet(option) && (!valid || value < 0)) {
                    std::fprintf(stderr, "--%s takes a count\n", qPrintable(option.names().constFirst()));
                    std::exit(2);
                }
                return value;
            };
            state = FakeState::large(count(projects, 300), count(tasks, 8), count(entries, 2000));
        }
        // Read after the generated account, so a seed replaces the demo or generated state
        // entirely.
        if (parser.isSet(seed)) {
            QFile file(parser.value(seed));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "Cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            // fromSeed may throw JsonError, which is reported below as an invalid seed.
            state = FakeState::fromSeed(file.readAll());
        }
        // Assignments and entries share one page size, 2000 unless given.
        const int largestPage = parser.value(pageSize).toInt();
        state.assignmentsPageSize = largestPage;
        state.entriesPageSize = largestPage;
        state.gzipWhenAccepted = parser.isSet(gzip);
        bool validOffset = false;
        // Parsed even when the option is unset, since its default is "0". A value that is not an
        // integer exits with 2.
        state.clockOffsetSeconds = parser.value(clockOffset).toLongLong(&validOffset);
        if (!validOffset) {
            std::fprintf(stderr, "--clock-offset takes a whole number of seconds\n");
            return 2;
        }
        // Every --token gets the same scopes: read and write, or read only with --read-only.
        QStringList scopes { QStringLiteral("quillmoor:read") };
        if (!parser.isSet(readOnly))
            scopes.append(QStringLiteral("quillmoor:write"));
        for (const QString& value : parser.values(token))
            state.accessTokens.insert(value, { scopes, std::nullopt });
        for (const QString& value : parser.values(refuse)) {
            // Without '=', indexOf gives -1 and left(-1) returns the whole value. So "delete"
            // names delete with the default message, while "stop=Locked" names stop with the
            // message "Locked".
            const qsizetype equals = value.indexOf(u'=');
            const QString change = value.left(equals);
            if (!FakeState::refusedChangeNames().contains(change)) {
                std::fprintf(stderr, "--refuse takes one of %s, not %s\n",
                    qPrintable(FakeState::refusedChangeNames().join(QStringLiteral(", "))), qPrintable(change));
                return 2;
            }
            // A change given twice keeps the last message.
            state.refusedActions.insert(
                change, equals < 0 ? QStringLiteral("This time entry can't be changed now.") : value.mid(equals + 1));
        }

        FakeService service(std::move(state), parser.value(basePath));
        // A --port that is not a number parses as 0, which binds any free port. A failed bind
        // throws and is caught below.
        service.start(parser.value(port).toInt());
        // Flushed at once, so a script reading stdout gets the address with its chosen port
        // straight away.
        std::printf("Quillmoor fake service on %s\n", qPrintable(service.baseUrl().toString()));
        std::fflush(stdout);

        int received = 0;
        // Blocks the main thread until a stop signal arrives, while the service keeps serving on
        // its own thread.
        sigwait(&stopSignals, &received);
        service.stop();
        return 0;
    } catch (const quillmoor::JsonError& error) {
        std::fprintf(stderr, "The seed file is not valid: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
