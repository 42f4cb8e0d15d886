/*
 * Turns the quick add text into one action: it parses the text with the model's parse context and,
 * depending on the result's kind, opens a web app page, reports an unknown place, creates a
 * client, starts or saves an entry, or stops the timer. Successes end in `finishQuickAdd`, which
 * empties the field, shows a banner and emits `quickAddDone`; failures show an error banner and
 * keep the text. Creating a client runs as a coroutine posted after the field is emptied, and
 * reports its result by banner once the server answers.
 */
#include "App/AppModel.h"

#include "Core/DurationText.h"
#include "Core/EntryDraft.h"
#include "Core/KitBundleToken.h"
#include "Core/Naming.h"
#include "Core/QuickAddParser.h"
#include "Net/APIClient.h"
#include "Net/APIError.h"

namespace quillmoor {

namespace {

// The web app's page: the path goes after the root's own path, as path data, so nothing in it can
// become a query or another host.
QUrl pageURL(const QUrl& root, const QString& path)
{
    // Example: a root with path "/app/" and a page path "/reports" gives "/app/reports"; the
    // trailing slashes are chopped so no double slash appears.
    QUrl url = root;
    QString base = root.path(QUrl::FullyDecoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path, QUrl::DecodedMode);
    return url;
}

} // namespace

bool AppModel::submitQuickAdd()
{
    const QuickAdd result = QuickAddParser::parse(m_quickAddText, parseContext());

    if (const auto* page = result.as<QuickAdd::Navigate>()) {
        // Without an `openURL` dependency nothing opens, but quick add still finishes as a
        // success.
        if (m_dependencies.openURL)
            m_dependencies.openURL(pageURL(m_dependencies.webAppURL, page->to));
        finishQuickAdd(KitBundleToken::text("Opened %@ in Quillmoor.",
            "After « go to …» in quick add: a web app page or a project name (Opened Invoices in Quillmoor.).",
            page->label));
        return true;
    }
    if (const auto* unknown = result.as<QuickAdd::UnknownPlace>()) {
        showBanner(KitBundleToken::text("Quillmoor has no page called “%@”.",
                       "After « go to …» in quick add, with the words typed.", unknown->place),
            true);
        // Returning false leaves the text in the field for editing.
        return false;
    }
    if (const auto* client = result.as<QuickAdd::NewClient>()) {
        if (!requireWrite())
            return true;
        // The field is emptied before the request, so the result comes only by banner.
        setQuickAddText(QString());
        // The name is copied into the lambda, since the text is already cleared when it runs.
        post([this, name = client->name] { addClient(this, name); });
        return true;
    }
    if (const auto* entry = result.as<QuickAdd::Entry>())
        return save(entry->draft, entry->draft.match);
    if (result.is<QuickAdd::Stop>()) {
        // Stopping with no running timer is reported as information, not as an error.
        if (!running()) {
            showBanner(KitBundleToken::text("No timer is running."), false);
            return false;
        }
        if (!requireWrite())
            return false;
        stopTimer();
        finishQuickAdd(KitBundleToken::text("Timer stopped."));
        return true;
    }
    return false;
}

// Used when a candidate is picked from the chips; nothing happens unless the text still parses to
// an entry.
void AppModel::submitQuickAdd(const Candidate& choosing)
{
    const QuickAdd result = QuickAddParser::parse(m_quickAddText, parseContext());
    if (const auto* entry = result.as<QuickAdd::Entry>())
        save(entry->draft, choosing);
}

// Quick add's success: the field emptied, the banner, the panel asked to close.
void AppModel::finishQuickAdd(const QString& text, std::optional<QString> undoKey)
{
    setQuickAddText(QString());
    showBanner(text, false, std::move(undoKey));
    Q_EMIT quickAddDone();
}

bool AppModel::save(const EntryDraft& draft, const std::optional<Candidate>& match)
{
    // With no match, the message depends on whether the parser offered candidates to pick from.
    if (!match) {
        if (!draft.candidates.isEmpty())
            showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
        else
            showBanner(KitBundleToken::text("Add a project name, like « 2h acme logo ».",
                           "« 2h acme logo » is what to type in quick add, which reads English words: keep it as is."),
                true);
        return false;
    }

    // Starting a timer needs no duration.
    if (draft.kind == EntryKind::Start) {
        if (!requireWrite())
            return false;
        startTimer(match->pair(), draft.notes);
        finishQuickAdd(KitBundleToken::text("Timer started on %@, %@.",
            "Project, then task (Timer started on Brand refresh, design reviews.).", match->projectName,
            Naming::softTask(match->taskName)));
        return true;
    }

    // A logged entry with no duration stops here, before any write check.
    if (!draft.seconds) {
        showBanner(KitBundleToken::text("How long? Add a duration, like 2h or 1:30.",
                       "2h and 1:30 are what to type in quick add: keep them as is."),
            true);
        return false;
    }
    if (!requireWrite())
        return false;

    LocalEntry entry = newEntry(match->pair(), draft.notes, draft.date);
    entry.seconds = *draft.seconds;
    // `createdAt` is the clock's reading, so the newest-first orders put this entry ahead of older
    // ones.
    entry.createdAt = m_dependencies.clock();
    addNew(entry, false);
    afterChangeAndWake();

    const QString day = QuickAddParser::inlineDateLabel(draft.date, today());
    finishQuickAdd(KitBundleToken::text("Saved %@ on %@, %@.",
                       "Duration, project, then the day inside a sentence (Saved 2 h on Patient portal, yesterday.).",
                       DurationText::human(entry.seconds), match->projectName, day),
        entry.key);
    return true;
}

QCoro::Task<> AppModel::addClient(QPointer<AppModel> self, QString name)
{
    std::optional<ClientDTO> client;
    QString failure;
    try {
        QCoro::Task<ClientDTO> creating = self->m_api->createClient(name);
        client = co_await std::move(creating);
    } catch (const APIError& error) {
        // Network errors get a fixed message; other API errors show the server's message.
        failure = error.kind() == APIError::Kind::Network ? KitBundleToken::text("Adding a client needs the network.")
                                                          : error.message();
    } catch (...) {
        failure = KitBundleToken::text("Couldn't add the client.");
    }
    // The model may be destroyed during the wait; the null `QPointer` then ends the coroutine
    // without touching it.
    if (!self)
        co_return;
    if (!client) {
        self->showBanner(failure, true);
        co_return;
    }
    self->showBanner(
        KitBundleToken::text("Client “%@” added.", "The new client's name, as typed.", client->name), false);
    Q_EMIT self->quickAddDone();
}

} // namespace quillmoor
