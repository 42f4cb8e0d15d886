/*
 * Turns a quick-add parse result into the ordered chips the row shows, and converts a chip kind to
 * and from its raw string. Chip::of picks the chips by which alternative the result holds. An
 * entry's chips come from addEntryChips, which appends intent or duration, project and task, day
 * and notes, in that order. Fixed labels go through KitBundleToken::text, and phrases that take a
 * value are filled in with fill. rawValues is the one table that both conversions read.
 */
#include "UI/Kit/Chip.h"

#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"

#include <QStringList>

#include <array>
#include <utility>

namespace quillmoor {

namespace {

// rawValue and kindFromRaw both scan this table, so a kind left out of it gives an empty string,
// and a string not in it gives nullopt.
constexpr std::array<std::pair<Chip::Kind, const char*>, 6> rawValues = { {
    { Chip::Kind::Intent, "intent" },
    { Chip::Kind::Duration, "duration" },
    { Chip::Kind::Project, "project" },
    { Chip::Kind::Task, "task" },
    { Chip::Kind::Date, "date" },
    { Chip::Kind::Notes, "notes" },
} };

void addEntryChips(QList<Chip>& chips, const EntryDraft& draft)
{
    // A start sentence shows an intent chip in the duration's place. A log sentence with no
    // seconds yet gets a missing "How long?" chip.
    if (draft.kind == EntryKind::Start) {
        chips.append({ Chip::Kind::Intent, KitBundleToken::text("Start a timer"), false });
    } else if (!draft.seconds) {
        chips.append({ Chip::Kind::Duration,
            KitBundleToken::text("How long?", "Quick add chip: the duration is missing."), true });
    } else {
        chips.append({ Chip::Kind::Duration, DurationText::human(*draft.seconds), false });
    }

    // With a match, both a project chip (client · project) and a task chip are added. With no
    // match there is one missing project chip, whose wording tells whether nothing matched or
    // several projects did.
    if (draft.match) {
        chips.append({ Chip::Kind::Project,
            draft.match->clientName + QStringLiteral(" \u00B7 ") + draft.match->projectName, false });
        chips.append({ Chip::Kind::Task, draft.match->taskName, false });
    } else if (draft.candidates.isEmpty()) {
        chips.append({ Chip::Kind::Project,
            KitBundleToken::text("Pick a project", "Quick add chip: no project matched."), true });
    } else {
        chips.append({ Chip::Kind::Project,
            KitBundleToken::text("Which project?", "Quick add chip: several projects match."), true });
    }

    // A timer started without a typed day starts now: no day to show.
    if (draft.kind == EntryKind::Log || draft.dateTyped)
        chips.append({ Chip::Kind::Date, draft.dateLabel, false });

    // A notes chip is added only when notes were typed, and it shows them in quotation marks.
    if (!draft.notes.isEmpty()) {
        chips.append({ Chip::Kind::Notes,
            KitBundleToken::fill(
                KitBundleToken::text("“%@”", "Quick add chip: the notes typed, in quotation marks."), { draft.notes }),
            false });
    }
}

} // namespace

QString Chip::rawValue(Kind kind)
{
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == kind)
            return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<Chip::Kind> Chip::kindFromRaw(const QString& raw)
{
    for (const auto& [kind, candidate] : rawValues) {
        if (raw == QLatin1StringView(candidate))
            return kind;
    }
    return std::nullopt;
}

QList<Chip> Chip::of(const QuickAdd& result, bool timerRunning)
{
    QList<Chip> chips;
    // At most one branch runs, so a result holding none of these alternatives gives an empty list.
    // For example, a stop sentence with no timer running gives the single missing intent chip "No
    // timer is running".
    if (const auto* navigate = result.as<QuickAdd::Navigate>()) {
        chips.append({ Kind::Intent,
            KitBundleToken::fill(
                KitBundleToken::text("Open %@ in Quillmoor",
                    "Quick add chip for « go to …»: a web app page or a project name (Open Invoices in Quillmoor)."),
                { navigate->label }),
            false });
    } else if (const auto* unknown = result.as<QuickAdd::UnknownPlace>()) {
        chips.append({ Kind::Intent,
            KitBundleToken::fill(
                KitBundleToken::text("No page called “%@”", "Quick add chip for « go to …» with the words typed."),
                { unknown->place }),
            true });
    } else if (const auto* newClient = result.as<QuickAdd::NewClient>()) {
        chips.append(
            { Kind::Intent, KitBundleToken::text("New client", "Quick add chip for « new client …»."), false });
        // The new client's name is shown in the project slot.
        chips.append({ Kind::Project, newClient->name, false });
    } else if (const auto* entry = result.as<QuickAdd::Entry>()) {
        addEntryChips(chips, entry->draft);
    } else if (result.is<QuickAdd::Stop>()) {
        if (timerRunning)
            chips.append({ Kind::Intent, KitBundleToken::text("Stop the timer"), false });
        else
            chips.append({ Kind::Intent, KitBundleToken::text("No timer is running"), true });
    }
    return chips;
}

QString Chip::spoken(const QList<Chip>& chips)
{
    QStringList labels;
    labels.reserve(chips.size());
    for (const Chip& chip : chips)
        labels.append(chip.label);
    // The labels are joined with ", " after the prefix. For example, a start sentence with no
    // project gives "What will be saved: Start a timer, Pick a project". An empty list still gives
    // the prefix.
    return KitBundleToken::fill(KitBundleToken::text("What will be saved: %@",
                                    "VoiceOver label of the quick add chips, read one after the other."),
        { labels.join(QStringLiteral(", ")) });
}

} // namespace quillmoor
