#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"
#include "Core/Candidate.h"
#include "Core/ParseContext.h"
#include "Net/StillWanted.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmoor {

class APIClient;
class TimeEntryActions;
struct EntryDraft;

// Acts on the sentence in the quick-add field of the model that owns it: opens a page of the web
// app, adds a client, stops the timer, starts one or logs an entry, through the entry actions.
// What the user sees (the field, the banner) is the model's.
class QuickAddActions : public QObject {
    Q_OBJECT

public:
    // What quick add writes into the model, and what it reads there besides the fields.
    class Model {
    public:
        virtual void setQuickAddText(const QString& text) = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;
        virtual ParseContext parseContext() const = 0;
        virtual std::optional<LocalEntry> running() const = 0;
        virtual QString today() const = 0;

    protected:
        ~Model() = default;
    };

    // `state` is the model's, read afresh at every use; the others outlive quick add.
    QuickAddActions(Model& model, const AppState& state, const AppDependencies& dependencies, APIClient& api,
        TimeEntryActions& entryActions);

    // True when the sentence was acted on (always for a new client); on success the field is
    // emptied and done() is emitted.
    bool submit();
    // Logs or starts the sentence's entry on the candidate the user picked among the chips.
    void submit(const Candidate& choosing);

Q_SIGNALS:
    // After every successful quick-add action: the panel may close.
    void done();

private:
    // Quick add's success: the field emptied, the banner, the panel asked to close.
    void finish(const QString& text, std::optional<QString> undoKey = std::nullopt);
    bool save(const EntryDraft& draft, const std::optional<Candidate>& match);
    static QCoro::Task<> addClient(StillWanted<QuickAddActions> wanted, QString name);

    Model& m_model;
    const AppState& m_state;
    const AppDependencies& m_dependencies;
    APIClient& m_api;
    TimeEntryActions& m_entryActions;
};

} // namespace quillmoor
