#pragma once

#include "Core/Candidate.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace quillmoor {

class AppModel;
struct EntryDraft;

// Acts on the sentence in the quick-add field of the model that owns it: opens a page of the web
// app, adds a client, stops the timer, starts one or logs an entry, through the model's actions.
// What the user sees (the field, the banner) is the model's.
class QuickAddActions : public QObject {
public:
    explicit QuickAddActions(AppModel& model);

    // True when the sentence was acted on (always for a new client); on success the field is
    // emptied and the model emits quickAddDone.
    bool submit();
    // Logs or starts the sentence's entry on the candidate the user picked among the chips.
    void submit(const Candidate& choosing);

private:
    // Quick add's success: the field emptied, the banner, the panel asked to close.
    void finish(const QString& text, std::optional<QString> undoKey = std::nullopt);
    bool save(const EntryDraft& draft, const std::optional<Candidate>& match);
    static QCoro::Task<> addClient(QPointer<QuickAddActions> self, QString name);

    AppModel& m_model;
};

} // namespace quillmoor
