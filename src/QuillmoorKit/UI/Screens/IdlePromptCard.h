#pragma once

#include "Core/IdlePrompt.h"
#include "Core/LocalEntry.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

class QAbstractButton;

namespace quillmoor {

class AppModel;
class ThemedText;

// The away-time question: "Away 40 min: keep or drop?" beside a moon, the explanation "No activity
// since 15:17. The timer on <project> kept running." (wrapped, never cut), and two buttons sharing
// the width: "Keep" (model->resolveIdle(false)) and "Drop 40 min" (model->resolveIdle(true)). The
// card is `alertTint` (radius 10, 12 of padding) with a `seal` border at 55 %.
//
// Embedding: the ready screen (above the quick-add field) and the away-time panel each make one
// with the model and *model->pendingIdle() while a prompt is pending, and give it a new prompt with
// setPrompt() or make a new card. Either button clears the prompt while its click is handled, and
// the model then asks the delegate to hide the panel: remove the card with deleteLater(). The card
// follows the model's entries by itself (the project name comes from them).
class IdlePromptCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr qreal radius = 10;

    IdlePromptCard(AppModel* model, const IdlePrompt& prompt, QWidget* parent = nullptr);

    const IdlePrompt& prompt() const { return m_prompt; }
    void setPrompt(const IdlePrompt& prompt);

    // The project of the first entry with the prompt's key, or the phrase "the timer" when none has it.
    static QString projectName(const QList<LocalEntry>& entries, const QString& entryKey);
    // The absence's start as a short time of day in `locale` and `timeZone` ("15:17", "3:17 PM").
    static QString sinceText(const QDateTime& start, const QLocale& locale, const QTimeZone& timeZone);
    // The whole absence in whole seconds, 0 when it ends before it starts.
    static qint64 awaySeconds(const AwayPeriod& away);
    static QString explanation(const QString& since, const QString& project);
    static QString dropTitle(const AwayPeriod& away);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void resolve(bool drop);

    QPointer<AppModel> m_model;
    IdlePrompt m_prompt;
    ThemedText* m_question;
    ThemedText* m_explanation;
    QAbstractButton* m_keep;
    QAbstractButton* m_drop;
};

} // namespace quillmoor
