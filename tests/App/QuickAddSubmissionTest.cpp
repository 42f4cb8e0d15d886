/*
 * Drives the quick-add field on a ready model: each test sets the text, submits, and checks the
 * entries, the outbox, the saved state, the banner, the field's text and how many times
 * quickAddDone fired. Entry, timer and stop sentences change the model at once and queue an
 * operation that letSyncRun sends. New-client sentences go to the server at once and finish only
 * on its answer. Go-to sentences open a page under the web app's root. Tests that loop rebuild the
 * model for each case, resetting m_model and m_done first.
 */
#include "ReadyModel.h"

#include "Core/QuickAddParser.h"
#include "Net/TransportError.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// The banner every change made without write access is expected to end at.
const QString readOnly
    = QStringLiteral("This connection can only read. Sign out, then sign in again with « Allow changes » ticked.");

class QuickAddSubmission : public ReadyModelTest {
protected:
    // Each emission of quickAddDone raises m_done, which tests compare with how many sentences
    // were completed.
    AppModel& readyForQuickAdd(QList<LocalEntry> entries = {}, bool canWrite = true)
    {
        AppModel& model = ready(std::move(entries), canWrite);
        QObject::connect(&model, &AppModel::quickAddDone, [this] { ++m_done; });
        return model;
    }

    // Types the sentence and presses Enter.
    bool submit(const QString& text)
    {
        m_model->setQuickAddText(text);
        return m_model->submitQuickAdd();
    }

    // An ASSERT inside this helper returns only from the helper, so the calling test goes on;
    // `context` names the failing case.
    void expectBanner(const QString& text, bool isError, const char* context = "")
    {
        ASSERT_TRUE(m_model->banner()) << context;
        EXPECT_EQ(m_model->banner()->text, text) << context;
        EXPECT_EQ(m_model->banner()->isError, isError) << context;
    }

    int m_done = 0;
};

// A store that cannot let go of a sign-in: its clear fails, which no store is meant to do.
class StoreFailingToClear final : public TokenStore {
public:
    // load gives back whatever is stored and save replaces it, so the sign-in and its refresh
    // work; only clear fails.
    explicit StoreFailingToClear(Credentials stored)
        : m_stored(std::move(stored))
    {
    }
    QCoro::Task<std::optional<Credentials>> load() override { co_return std::optional<Credentials>(m_stored); }
    QCoro::Task<void> save(Credentials credentials) override
    {
        m_stored = std::move(credentials);
        co_return;
    }
    QCoro::Task<void> clear() override
    {
        // The co_return makes this a coroutine, so the throw happens in its body and reaches
        // whoever awaits the task.
        throw std::runtime_error("the keyring is locked");
        co_return;
    }

private:
    Credentials m_stored;
};

} // namespace

TEST_F(QuickAddSubmission, ALogSentenceSavesAStoppedEntryWithUndo)
{
    AppModel& model = readyForQuickAdd();
    // The clock moves 5 s past the model's start, so createdAt must be the moment of submitting.
    m_services.clock.advance(5s);

    EXPECT_TRUE(submit(QStringLiteral("2h acme logo yesterday")));

    ASSERT_EQ(model.entries().size(), 1);
    const LocalEntry& saved = model.entries()[0];
    // -1 marks an entry the server has not numbered yet.
    EXPECT_EQ(saved.id, -1);
    EXPECT_EQ(saved.spentDate, yesterday);
    EXPECT_EQ(saved.seconds, 7200);
    EXPECT_FALSE(saved.isRunning());
    EXPECT_EQ(
        std::tuple(saved.projectId, saved.taskId, saved.clientId), std::tuple(qint64(10), qint64(100), qint64(1)));
    EXPECT_EQ(saved.projectName, u"Logo");
    EXPECT_EQ(saved.clientName, u"Acme");
    EXPECT_EQ(saved.createdAt, now());
    EXPECT_TRUE(saved.notes.isEmpty());
    // The create's second argument is false here and true for the timers below.
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::create(saved.key, false) });
    EXPECT_TRUE(savedAsShown());

    EXPECT_TRUE(model.quickAddText().isEmpty());
    EXPECT_EQ(m_done, 1);
    // The saved banner names no task.
    expectBanner(QStringLiteral("Saved 2 h on Logo, yesterday."), false);
    EXPECT_EQ(model.banner()->undoEntryKey, saved.key);
}

TEST_F(QuickAddSubmission, UndoBeforeTheServerHasTheEntrySendsNothing)
{
    AppModel& model = readyForQuickAdd();
    submit(QStringLiteral("2h acme logo yesterday"));

    // The create never went out, so the entry and its queued create go together and nothing is
    // sent.
    model.undo(*model.banner());

    EXPECT_FALSE(model.banner());
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_TRUE(savedAsShown());
    letSyncRun();
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(QuickAddSubmission, UndoWhileTheCreateIsOnItsWayDeletesTheServersEntry)
{
    AppModel& model = readyForQuickAdd();
    submit(QStringLiteral("90 min acme website"));
    const LocalEntry saved = model.entries()[0];
    letSyncRun();
    ASSERT_EQ(describedWrites(), QStringList { QStringLiteral("POST /v2/time_entries") });

    model.undo(*model.banner());
    EXPECT_TRUE(model.entries().isEmpty());

    // The create is already on its way: once it is answered with id 610, the model sends a delete
    // for that id.
    createThenDelete(saved, 610);
    EXPECT_EQ(describedWrites(),
        (QStringList { QStringLiteral("POST /v2/time_entries"), QStringLiteral("DELETE /v2/time_entries/610") }));
    EXPECT_TRUE(model.entries().isEmpty());
}

TEST_F(QuickAddSubmission, UndoAfterTheServerCreatedTheEntryDeletesItThere)
{
    AppModel& model = readyForQuickAdd();
    submit(QStringLiteral("2h acme logo yesterday"));
    const Banner saved = *model.banner();
    letSyncRun();
    answerWrite(created(model.entries()[0], 620));
    // The outbox empties once the create's answer gives the entry id 620 under the same key the
    // banner holds.
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty(); }));
    ASSERT_EQ(model.entries()[0].id, 620);
    EXPECT_EQ(model.entries()[0].key, saved.undoEntryKey);

    model.undo(saved);

    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(entryIds(model.outbox()), QList<qint64> { 620 });
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::remove() });
    letSyncRun();
    EXPECT_EQ(describedWrites(),
        (QStringList { QStringLiteral("POST /v2/time_entries"), QStringLiteral("DELETE /v2/time_entries/620") }));
}

TEST_F(QuickAddSubmission, AStartSentenceStartsATimerAndNamesTheTaskSoftly)
{
    const struct {
        const char* text;
        qint64 projectId;
        const char* banner;
    } cases[] = {
        { "start acme logo call with Jo", 10, "Timer started on Logo, design review." },
        { "start acme website", 20, "Timer started on Website, UX audit." },
    };
    for (const auto& c : cases) {
        // The model is rebuilt for each sentence, so each starts with no timer.
        m_model.reset();
        m_done = 0;
        AppModel& model = readyForQuickAdd();
        EXPECT_TRUE(submit(QString::fromUtf8(c.text))) << c.text;
        ASSERT_TRUE(model.running()) << c.text;
        EXPECT_EQ(model.running()->projectId, c.projectId) << c.text;
        EXPECT_EQ(model.running()->spentDate, today) << c.text;
        EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::create(model.running()->key, true) }) << c.text;
        expectBanner(QString::fromUtf8(c.banner), false, c.text);
        // A timer's banner offers no undo, unlike a logged entry's.
        EXPECT_FALSE(model.banner()->undoEntryKey) << c.text;
        EXPECT_TRUE(model.quickAddText().isEmpty()) << c.text;
        EXPECT_EQ(m_done, 1) << c.text;
    }
    // The check reads the last case's timer, since the model holds only that one.
    EXPECT_EQ(m_model->running()->notes, QString());
}

TEST_F(QuickAddSubmission, AStopSentenceStopsTheTimer)
{
    AppModel& model
        = readyForQuickAdd({ entry(QStringLiteral("e9"), 9, today, 20, 200, now(), 0, now().addSecs(-300)) });
    EXPECT_TRUE(submit(QStringLiteral("stop")));
    EXPECT_FALSE(model.running());
    EXPECT_EQ(model.entries()[0].seconds, 300);
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::stop() });
    expectBanner(QStringLiteral("Timer stopped."), false);
    EXPECT_TRUE(model.quickAddText().isEmpty());
    EXPECT_EQ(m_done, 1);
}

// Sentences that change nothing keep the text and the panel, and say why.
TEST_F(QuickAddSubmission, SentencesThatCannotBeActedOnKeepTheText)
{
    const struct {
        const char* text;
        std::optional<QString> banner;
        bool isError;
    } cases[] = {
        { "stop the timer", QStringLiteral("No timer is running."), false },
        { "go to nowhere land", QStringLiteral("Quillmoor has no page called “nowhere land”."), true },
        { "2h logo", QStringLiteral("Pick one of the projects in the chips."), true },
        { "2h qqqqqq", QStringLiteral("Add a project name, like « 2h acme logo »."), true },
        { "acme logo yesterday", QStringLiteral("How long? Add a duration, like 2h or 1:30."), true },
        { "   ", std::nullopt, false },
    };
    AppModel& model = readyForQuickAdd();
    for (const auto& c : cases) {
        // Each case starts with this banner, so one that shows none can be told from one that
        // replaced it.
        model.showBanner(QStringLiteral("before"), false);
        EXPECT_FALSE(submit(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(model.quickAddText(), QString::fromUtf8(c.text)) << c.text;
        if (c.banner)
            expectBanner(*c.banner, c.isError, c.text);
        else
            EXPECT_EQ(model.banner()->text, u"before") << c.text;
    }
    EXPECT_EQ(m_done, 0);
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    // No sentence opened a page either.
    EXPECT_TRUE(m_services.opened->isEmpty());
}

TEST_F(QuickAddSubmission, ChoosingACandidateSavesTheSameSentenceWithIt)
{
    AppModel& model = readyForQuickAdd();
    model.setQuickAddText(QStringLiteral("2h logo"));
    // "2h logo" matches more than one project, so the parse holds candidates rather than one
    // choice.
    const QuickAdd parsed = QuickAddParser::parse(model.quickAddText(), model.parseContext());
    ASSERT_TRUE(parsed.is<QuickAdd::Entry>());
    const QList<Candidate> candidates = parsed.as<QuickAdd::Entry>()->draft.candidates;
    ASSERT_GE(candidates.size(), 2);
    const auto beta
        = std::find_if(candidates.cbegin(), candidates.cend(), [](const Candidate& c) { return c.projectId == 40; });
    ASSERT_NE(beta, candidates.cend());

    model.submitQuickAdd(*beta);

    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries()[0].projectId, 40);
    EXPECT_EQ(model.entries()[0].clientId, 4);
    EXPECT_EQ(model.entries()[0].seconds, 7200);
    // With no day in the sentence, the entry falls on today.
    expectBanner(QStringLiteral("Saved 2 h on Logo, today."), false);
    EXPECT_TRUE(model.quickAddText().isEmpty());
    EXPECT_EQ(m_done, 1);

    // A sentence that no longer reads as an entry ignores the choice.
    model.setQuickAddText(QStringLiteral("stop"));
    // "stop" with no timer running does not read as an entry, so the choice is dropped and no
    // second entry appears.
    model.submitQuickAdd(*beta);
    EXPECT_EQ(model.entries().size(), 1);
}

TEST_F(QuickAddSubmission, GoToOpensThePageUnderTheWebAppsRoot)
{
    const struct {
        QUrl root;
        const char* text;
        const char* opened;
        const char* banner;
    } cases[] = {
        { AppDependencies::defaultWebAppURL(), "go to invoices", "https://app.quillmoor.app/invoices",
            "Opened Invoices in Quillmoor." },
        { AppDependencies::defaultWebAppURL(), "open today", "https://app.quillmoor.app/",
            "Opened Today in Quillmoor." },
        { QUrl(QStringLiteral("https://q.example/team-a/")), "show yesterday",
            "https://q.example/team-a/time/day/2025-11-18", nullptr },
        { QUrl(QStringLiteral("https://q.example/team-a")), "go to acme website",
            "https://q.example/team-a/projects/20", "Opened Website in Quillmoor." },
    };
    // Only read scope is stored, and the root is given with and without a trailing slash; both
    // give paths under team-a.
    for (const auto& c : cases) {
        m_model.reset();
        m_done = 0;
        m_services.opened->clear();
        PersistedState state;
        state.catalog = catalog();
        saveState(state);
        storeCredentials(m_services.credentials({ QStringLiteral("quillmoor:read") }));
        AppDependencies dependencies = m_services.dependencies(false);
        dependencies.webAppURL = c.root;
        m_model = std::make_unique<AppModel>(dependencies, m_notifier);
        QObject::connect(m_model.get(), &AppModel::quickAddDone, [this] { ++m_done; });
        launch();

        // Opening a page needs no write access.
        EXPECT_TRUE(submit(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(*m_services.opened, QList<QUrl> { QUrl(QString::fromUtf8(c.opened)) }) << c.text;
        // "show yesterday" has no expected banner, so only the opened page is checked there.
        if (c.banner)
            expectBanner(QString::fromUtf8(c.banner), false, c.text);
        EXPECT_TRUE(m_model->quickAddText().isEmpty()) << c.text;
        EXPECT_EQ(m_done, 1) << c.text;
    }
}

TEST_F(QuickAddSubmission, WithoutTheWriteScopeChangesEndAtTheReadOnlyBanner)
{
    const struct {
        const char* text;
        bool result;
    } cases[] = {
        { "2h acme logo", false },
        { "start acme logo", false },
        { "stop", false },
        { "new client Foo", true },
    };
    for (const auto& c : cases) {
        m_model.reset();
        m_done = 0;
        const LocalEntry runs = entry(QStringLiteral("e9"), 9, today, 20, 200, now(), 0, now().addSecs(-300));
        AppModel& model = readyForQuickAdd({ runs }, false);
        // Only the new-client sentence returns true, yet it too ends at the read-only banner with
        // nothing sent.
        EXPECT_EQ(submit(QString::fromUtf8(c.text)), c.result) << c.text;
        expectBanner(readOnly, true, c.text);
        EXPECT_EQ(model.quickAddText(), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(model.entries(), QList<LocalEntry> { runs }) << c.text;
        EXPECT_TRUE(model.outbox().isEmpty()) << c.text;
        letSyncRun();
        EXPECT_TRUE(writes().isEmpty()) << c.text;
        EXPECT_EQ(m_done, 0) << c.text;
    }
}

TEST_F(QuickAddSubmission, ANewClientIsCreatedOnTheServerWithTheServersName)
{
    AppModel& model = readyForQuickAdd();
    EXPECT_TRUE(submit(QStringLiteral("new client \"Foo & Sons\"")));
    // The field empties as the request starts; the panel stays until the answer.
    EXPECT_TRUE(model.quickAddText().isEmpty());
    // The field is already empty but quickAddDone waits for the server's answer.
    EXPECT_EQ(m_done, 0);
    letSyncRun();
    const QList<HTTPRequest> sent = writes();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(described(sent[0]), u"POST /v2/clients");
    EXPECT_EQ(
        QJsonDocument::fromJson(sent[0].body.value_or(QByteArray())).object().value(u"name").toString(), u"Foo & Sons");

    answerWrite(FakeTransport::json(201, R"({"id":77,"name":"Foo & Sons Ltd"})"));
    ASSERT_TRUE(waitUntil([&] { return m_done == 1; }));
    // The banner takes the name the server answered with, not the one typed.
    expectBanner(QStringLiteral("Client “Foo & Sons Ltd” added."), false);
    // The catalog is not changed and nothing is queued: the request is not sent again.
    EXPECT_EQ(model.catalog(), catalog());
    EXPECT_TRUE(model.outbox().isEmpty());
}

TEST_F(QuickAddSubmission, AFailedNewClientSaysWhyAndKeepsThePanelOpen)
{
    const struct {
        const char* name;
        FakeTransport::Outcome outcome;
        QString banner;
    } cases[] = {
        { "no network",
            std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no host"))),
            QStringLiteral("Adding a client needs the network.") },
        { "refused", FakeTransport::json(422, R"({"message":"Name has already been taken"})"),
            QStringLiteral("Name has already been taken") },
    };
    for (const auto& c : cases) {
        m_model.reset();
        m_done = 0;
        AppModel& model = readyForQuickAdd();
        submit(QStringLiteral("add client Foo"));
        letSyncRun();
        ASSERT_EQ(writes().size(), 1) << c.name;
        answerWrite(c.outcome);
        ASSERT_TRUE(waitUntil([&] { return model.banner().has_value(); })) << c.name;
        expectBanner(c.banner, true, c.name);
        EXPECT_EQ(m_done, 0) << c.name;
        EXPECT_TRUE(model.quickAddText().isEmpty()) << c.name;
        // The services outlive each model, so the requests are cleared for the next case's count
        // of writes to start at none.
        m_services.transport->clearRequests();
    }
}

TEST_F(QuickAddSubmission, ANewClientFailingForAnUnexpectedCauseLogsIt)
{
    // The service's refusals and the network's failures come as the API client's own errors;
    // anything else reaches the add by surprise (here the keyring failing to let go of a sign-in
    // the server refused twice), and only the log can say what it was.
    PersistedState state;
    state.catalog = catalog();
    saveState(state);
    AppDependencies dependencies = m_services.dependencies(false);
    dependencies.tokenStore = std::make_shared<StoreFailingToClear>(m_services.credentials());
    m_model = std::make_unique<AppModel>(dependencies, m_notifier);
    launch();
    letSyncRun();
    const LogCapture log;
    submit(QStringLiteral("add client Foo"));
    letSyncRun();
    // The first 401 makes the model ask for a new token, which the test waits for and answers.
    answerWrite(FakeTransport::json(401, "{}"));
    const auto isTokenRequest = [](const HTTPRequest& request) { return request.url.path().endsWith(u"/oauth/token"); };
    ASSERT_TRUE(waitUntil([&] {
        const QList<HTTPRequest> held = m_services.transport->heldRequests();
        return std::any_of(held.cbegin(), held.cend(), isTokenRequest);
    }));
    m_services.transport->enqueue(
        FakeTransport::json(200, R"({"access_token":"access-2","refresh_token":"refresh-2","expires_in":3600})"));
    // Only the token request is let go; the retried write is awaited next.
    m_services.transport->releaseFirst(isTokenRequest);
    ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));
    // A second 401 after the refresh makes the model let go of the sign-in, whose clear throws.
    answerWrite(FakeTransport::json(401, "{}"));

    ASSERT_TRUE(waitUntil([&] { return m_model->banner().has_value(); }));
    expectBanner(QStringLiteral("Couldn't add the client."), true);
    const QString warnings = log.messages("quillmoor.sync").join(u'\n');
    EXPECT_TRUE(warnings.contains(u"the keyring is locked")) << warnings.toStdString();
}
