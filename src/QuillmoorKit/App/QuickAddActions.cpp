/*
 * Parses the quick-add field's text with the model's parse context and acts on what it parsed. A
 * page opens in the web app, an unknown place gets an error banner, and a new client is created
 * through the API in a queued coroutine. An entry is started or logged through the entry actions,
 * and a stop ends the running timer. Successes go through finish, which empties the field, shows a
 * banner and emits done. Failures keep the text so it can be corrected. The chip overload parses
 * the same text again and saves its entry on the picked candidate instead of the parser's match.
 */
#include "App/QuickAddActions.h"

#include "App/Logging.h"
#include "App/TimeEntryActions.h"
#include "Core/DurationText.h"
#include "Core/EntryDraft.h"
#include "Core/KitBundleToken.h"
#include "Core/Naming.h"
#include "Core/QuickAddParser.h"
#include "Net/APIClient.h"
#include "Net/APIError.h"

#include <QMetaObject>

namespace quillmoor {

namespace {

// The web app's page: the path goes after the root's own path, as path data, so nothing in it can
// become a query or another host.
QUrl pageURL(const QUrl& root, const QString& path)
{
    // Trailing slashes are stripped first, so a root path of "/app//" becomes "/app" before the
    // page path is appended; a root with no path leaves the page path alone.
    QUrl url = root;
    QString base = root.path(QUrl::FullyDecoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    // In decoded mode a '%' in either part is taken literally and encoded, never read as an
    // escape.
    url.setPath(base + path, QUrl::DecodedMode);
    return url;
}

} // namespace

QuickAddActions::QuickAddActions(Model& model, const AppState& state, const AppDependencies& dependencies,
    APIClient& api, TimeEntryActions& entryActions)
    : m_model(model)
    , m_state(state)
    , m_dependencies(dependencies)
    , m_api(api)
    , m_entryActions(entryActions)
{
}

bool QuickAddActions::submit()
{
    const QuickAdd result = QuickAddParser::parse(m_state.quickAddText, m_model.parseContext());

    if (const auto* page = result.as<QuickAdd::Navigate>()) {
        if (m_dependencies.openURL)
            m_dependencies.openURL(pageURL(m_dependencies.webAppURL, page->to));
        // The banner names the parsed label, not the path that was opened.
        finish(KitBundleToken::fill(
            KitBundleToken::text("Opened %@ in Quillmoor.",
                "After « go to …» in quick add: a web app page or a project name (Opened Invoices in Quillmoor.)."),
            { page->label }));
        return true;
    }
    if (const auto* unknown = result.as<QuickAdd::UnknownPlace>()) {
        m_model.showBanner(KitBundleToken::fill(KitBundleToken::text("Quillmoor has no page called “%@”.",
                                                    "After « go to …» in quick add, with the words typed."),
                               { unknown->place }),
            true);
        // False keeps the typed words in the field so the place can be corrected.
        return false;
    }
    if (const auto* client = result.as<QuickAdd::NewClient>()) {
        // A refused write still counts as handled; the field keeps its text because it is only
        // emptied after this check.
        if (!m_entryActions.requireWrite())
            return true;
        // The field is emptied before the request goes out; done is emitted only later, when the
        // service has answered.
        m_model.setQuickAddText(QString());
        // The model's actions run from the event loop; the task is dropped when the model is gone.
        QMetaObject::invokeMethod(
            this, [this, name = client->name] { addClient(StillWanted<QuickAddActions>(this), name); },
            Qt::QueuedConnection);
        return true;
    }
    if (const auto* entry = result.as<QuickAdd::Entry>())
        return save(entry->draft, entry->draft.match);
    if (result.is<QuickAdd::Stop>()) {
        if (!m_model.running()) {
            m_model.showBanner(KitBundleToken::text("No timer is running."), false);
            return false;
        }
        // The running check comes first, so without a timer the banner says so even when writing
        // is refused.
        if (!m_entryActions.requireWrite())
            return false;
        m_entryActions.stopTimer();
        finish(KitBundleToken::text("Timer stopped."));
        return true;
    }
    return false;
}

void QuickAddActions::submit(const Candidate& choosing)
{
    // The text is parsed again as it is now; if it no longer reads as an entry, the pick does
    // nothing.
    const QuickAdd result = QuickAddParser::parse(m_state.quickAddText, m_model.parseContext());
    if (const auto* entry = result.as<QuickAdd::Entry>())
        save(entry->draft, choosing);
}

void QuickAddActions::finish(const QString& text, std::optional<QString> undoKey)
{
    m_model.setQuickAddText(QString());
    m_model.showBanner(text, false, std::move(undoKey));
    Q_EMIT done();
}

// A missing project is reported before write permission is checked. Start ignores any duration,
// while a logged entry needs one.
bool QuickAddActions::save(const EntryDraft& draft, const std::optional<Candidate>& match)
{
    if (!match) {
        if (!draft.candidates.isEmpty())
            m_model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
        else
            m_model.showBanner(
                KitBundleToken::text("Add a project name, like « 2h acme logo ».",
                    "« 2h acme logo » is what to type in quick add, which reads English words: keep it as is."),
                true);
        return false;
    }

    if (draft.kind == EntryKind::Start) {
        if (!m_entryActions.requireWrite())
            return false;
        m_entryActions.startTimer(match->pair(), draft.notes);
        finish(KitBundleToken::fill(KitBundleToken::text("Timer started on %@, %@.",
                                        "Project, then task (Timer started on Brand refresh, design reviews.)."),
            { match->projectName, Naming::softTask(match->taskName) }));
        return true;
    }

    // Checked before requireWrite, so a missing duration is reported even when writing would be
    // refused.
    if (!draft.seconds) {
        m_model.showBanner(KitBundleToken::text("How long? Add a duration, like 2h or 1:30.",
                               "2h and 1:30 are what to type in quick add: keep them as is."),
            true);
        return false;
    }
    if (!m_entryActions.requireWrite())
        return false;

    LocalEntry entry = m_entryActions.newEntry(match->pair(), draft.notes, draft.date);
    entry.seconds = *draft.seconds;
    entry.createdAt = m_dependencies.clock();
    m_entryActions.addNew(entry, false);
    m_entryActions.afterChangeAndWake();

    // The day is described relative to the model's today, not the clock.
    const QString day = QuickAddParser::inlineDateLabel(draft.date, m_model.today());
    finish(KitBundleToken::fill(
               KitBundleToken::text("Saved %@ on %@, %@.",
                   "Duration, project, then the day inside a sentence (Saved 2 h on Patient portal, yesterday.)."),
               { DurationText::human(entry.seconds), match->projectName, day }),
        entry.key);
    return true;
}

// Static, with the object reached only through wanted, which is tested before starting and again
// after the awaited call.
QCoro::Task<> QuickAddActions::addClient(StillWanted<QuickAddActions> wanted, QString name)
{
    if (!wanted)
        co_return;
    std::optional<ClientDTO> client;
    QString failure;
    try {
        QCoro::Task<ClientDTO> creating = wanted->m_api.createClient(name);
        client = co_await wanted(creating);
    } catch (const APIError& error) {
        // Network failures get a fixed message; any other service error shows the service's own
        // message.
        failure = error.kind() == APIError::Kind::Network ? KitBundleToken::text("Adding a client needs the network.")
                                                          : error.message();
    } catch (const std::exception& error) {
        qCWarning(lcSync) << "Adding a client failed:" << error.what();
        failure = KitBundleToken::text("Couldn't add the client.");
    } catch (...) {
        qCWarning(lcSync) << "Adding a client failed for an unknown reason";
        failure = KitBundleToken::text("Couldn't add the client.");
    }
    // When the object is gone by now, nothing is shown, not even the failure.
    if (!wanted)
        co_return;
    Model& model = wanted->m_model;
    // No client means one of the handlers above ran and filled failure.
    if (!client) {
        model.showBanner(failure, true);
        co_return;
    }
    model.showBanner(
        KitBundleToken::fill(
            KitBundleToken::text("Client “%@” added.", "The new client's name, as typed."), { client->name }),
        false);
    Q_EMIT wanted->done();
}

} // namespace quillmoor
