#pragma once

#include "App/AppModel.h"
#include "Core/Candidate.h"
#include "Core/ParseContext.h"
#include "Core/QuickAdd.h"
#include "UI/Kit/Chip.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace quillmoor {

class ChipsRow;
class InputField;
class KeyCap;
class ModelFollower;
class Presence;
class PressableButton;

// The one-line sentence field of quick add ("2h acme logo yesterday"): what the sentence will do
// shows under it as chips at every keystroke, and when the project is ambiguous the best
// candidates show as buttons. Return acts on the sentence (the model's submitQuickAdd()); a
// candidate button saves the sentence with that candidate. Escape with text clears the text;
// on an empty field it runs the Escape action, and without one it is left to the window.
//
// The text lives in the model's quickAddText, which this view reads again and parses
// (QuickAddParser with the model's parse context) at the end of a turn in which it, the catalog,
// the entries or the account changed, or when it is shown after such a change. The field takes the keyboard focus when
// the view is shown and each time the model's focusRequest changes (the popover or the panel opened).
//
// Embedding: the popover's ready screen makes QuickAddView(model, true) (the shortcut's key cap
// shows while the field is empty, Escape left to the popover); the quick-add panel makes
// QuickAddView(model, false, close) with its close action. It fills the width it is given; its
// height grows and shrinks (animated) as chips and candidates come and go, so its window or stack
// should follow its size hint. It draws no background of its own around the field row. The model
// must outlive it.
class QuickAddView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 40;
    static constexpr int rowPadding = 12;
    static constexpr int spacing = 8;
    static constexpr int symbolSide = 14;
    // The least size (Typo::system's) the key cap and the example sentence go down to together.
    static constexpr qreal smallestSharedSize = 9;

    QuickAddView(AppModel* model, bool showsShortcut, std::function<void()> onEscape = {}, QWidget* parent = nullptr);

    // What the view shows for a text.
    struct Content {
        QList<Chip> chips;
        // The buttons to choose between projects: only for an entry without a match.
        QList<Candidate> candidates;
        bool showsKeyCap = false;

        bool operator==(const Content&) const = default;
    };
    static Content content(const QString& text, const ParseContext& context, bool timerRunning, bool showsShortcut);
    static QList<Candidate> candidatesOf(const QuickAdd& result);
    // The symbol at the start of the field: a filled circle with a plus cut out of it.
    static QPainterPath plusCircle(const QRectF& circle);

    // The field has the keyboard focus.
    bool isFocused() const;
    InputField* field() const { return m_field; }
    KeyCap* keyCap() const { return m_keyCap; }
    ChipsRow* chipsRow() const { return m_chips; }
    Presence* chipsSlot() const { return m_chipsSlot; }
    Presence* candidatesSlot() const { return m_candidatesSlot; }
    // The candidate buttons in order (kept while their slot closes).
    QList<PressableButton*> candidateButtons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes the key cap's text and the placeholder's smallest size so that both show whole.
    void fitShortcut();
    void refresh();
    void showCandidates(const QList<Candidate>& candidates);
    // Opens `slot`, or fits it to its view's new height.
    void present(Presence* slot);
    void updateEscape();
    // Gives the field the focus once the window has placed it, from the event loop.
    void focusSoon();

    QPointer<AppModel> m_model;
    bool m_showsShortcut;
    std::function<void()> m_onEscape;
    QWidget* m_row;
    InputField* m_field;
    KeyCap* m_keyCap;
    ChipsRow* m_chips;
    Presence* m_chipsSlot;
    QWidget* m_candidates;
    Presence* m_candidatesSlot;
    QList<Candidate> m_shownCandidates;
    QList<PressableButton*> m_buttons;
    ModelFollower* m_follower = nullptr;
    // The field row was last drawn for a field that holds text.
    bool m_rowHoldsText = false;
};

} // namespace quillmoor
