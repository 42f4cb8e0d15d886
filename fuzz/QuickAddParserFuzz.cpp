// Feeds arbitrary text to the quick-add reader against a small catalog. Besides crashes and sanitizer
// reports it stops on any broken promise of the result: a duration within one day and only for logs,
// a real day, notes cut from the sentence, two or three candidates only without a match, the same
// result for the same text, and the same reading when every space carries a combining mark.
#include "Core/LocalDate.h"
#include "Core/QuickAddParser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace quillmoor;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

CatalogProject project(qint64 id, const char* name, std::optional<QString> code, const char* client,
    std::initializer_list<std::pair<qint64, const char*>> tasks)
{
    CatalogProject made { id, QString::fromUtf8(name), std::move(code), id, QString::fromUtf8(client), {} };
    for (const auto& [taskId, taskName] : tasks)
        made.tasks.append(CatalogTask { taskId, QString::fromUtf8(taskName), true });
    return made;
}

const ParseContext& context()
{
    static const ParseContext shared {
        QStringLiteral("2024-03-13"),
        Catalog { {
            project(11, "Acme", QStringLiteral("ACM"), "Acme Corp", { { 1, "Logo design" }, { 2, "Meetings" } }),
            project(12, "Acme Labs", std::nullopt, "Acme Corp", { { 3, "Research" }, { 4, "Meetings" } }),
            project(13, "Website", QString(), "Globex", { { 5, "Design" }, { 6, "Development" } }),
            project(14, "Café Déjà-vu", QStringLiteral("—"), "", { { 7, "Straße 42" }, { 8, "東京" } }),
            project(15, "Empty", std::nullopt, "Nobody", {}),
        } },
        { { QStringLiteral("11:2"), 5 }, { QStringLiteral("12:4"), 10 }, { QStringLiteral("13:6"), 3 } },
        QStringLiteral("Monday"),
    };
    return shared;
}

void checkDraft(const EntryDraft& draft, const QString& text)
{
    if (draft.seconds) {
        require(*draft.seconds >= 1 && *draft.seconds <= 86'400);
        require(draft.kind == EntryKind::Log);
        require(draft.durationText && !draft.durationText->isEmpty());
    }
    require(LocalDate::isValid(draft.date));
    require(draft.dateTyped || draft.date == context().today);
    require(!draft.dateLabel.isEmpty());
    require(
        draft.candidates.isEmpty() || (!draft.match && draft.candidates.size() >= 2 && draft.candidates.size() <= 3));
    for (qsizetype i = 1; i < draft.candidates.size(); ++i)
        require(draft.candidates[i - 1].score >= draft.candidates[i].score);
    require(draft.nameText.isEmpty() == (!draft.match && draft.candidates.isEmpty()));
    require(text.contains(draft.notes));
}

QString withoutAcuteMarks(QString text)
{
    return text.remove(u'\u0301');
}

EntryDraft withoutAcuteMarks(EntryDraft draft)
{
    draft.notes = withoutAcuteMarks(draft.notes);
    draft.nameText = withoutAcuteMarks(draft.nameText);
    if (draft.durationText)
        draft.durationText = withoutAcuteMarks(*draft.durationText);
    return draft;
}

// A combining mark after a space makes no other word: a character is white space when its first scalar
// is, and a mark never splits from the space before it. The commands' expressions read UTF-16 units, so
// only sentences that read as entries both ways are compared.
void checkMarkedSpaces(const EntryDraft& draft, const QString& text)
{
    const QuickAdd marked = QuickAddParser::parse(QString(text).replace(u' ', QStringLiteral(" \u0301")), context());
    if (const auto* entry = marked.as<QuickAdd::Entry>())
        require(withoutAcuteMarks(entry->draft) == withoutAcuteMarks(draft));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An odd first byte reads the rest as UTF-16, so lone surrogates and every plane are reached.
    QString text;
    if (size > 0 && (data[0] & 1) != 0)
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 1), qsizetype((size - 1) / 2));
    else
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QuickAdd result = QuickAddParser::parse(text, context());
    require(QuickAddParser::parse(text, context()) == result);
    if (const auto* entry = result.as<QuickAdd::Entry>()) {
        checkDraft(entry->draft, text);
        checkMarkedSpaces(entry->draft, text);
    } else if (const auto* navigate = result.as<QuickAdd::Navigate>())
        require(navigate->to.startsWith(u'/') && !navigate->label.isEmpty());
    return 0;
}
