#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace quillmoor {

// The one-line text input of quick add and of the start picker, in the input font, without border
// or background (the callers draw the frame and padding around it).
//
// Live, it is a plain line edit: the placeholder in `muted` while empty, typed text in `text`.
// The text and the focus belong to the caller, who keeps them in step both ways: setText and
// setFocused show the caller's state, textEdited and focusedChanged report the user's changes.
// Return emits `submitted`. Escape runs the Escape action when there is one, which then keeps the
// key (even from a shortcut of the window); without one the field leaves Escape to the views and
// the window around it. Other keys it does not use (Up, Down) also go on to its parent. The undo
// key undoes typing while there is typing to undo, and otherwise goes to the window's shortcuts.
//
// The placeholder shows whole where it can: in a field too narrow for it (beside a wide key cap) it
// is drawn smaller, down to the caption size (or the smallest size the caller allows), and only cut
// with an ellipsis below that.
//
// In snapshot mode (Environment) it draws itself still, for pictures: the text in `text` followed,
// 1 apart, by a caret 1.5 wide and 17 high in `ink`, or the placeholder in `muted` without caret,
// at the leading edge. It then takes no input, focus or actions.
class InputField : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal caretWidth = 1.5;
    static constexpr qreal caretHeight = 17;
    static constexpr qreal caretGap = 1;
    // The line editor's own space before its text.
    static constexpr qreal editorTextMargin = 2;

    InputField(const QString& placeholder, const QString& accessibilityName, QWidget* parent = nullptr);

    QString text() const;
    // Shows `text`; when it is shown already nothing changes (the cursor and selection stay).
    void setText(const QString& text);

    bool isFocused() const { return m_focused; }
    // Gives the field the keyboard focus, or takes it away.
    void setFocused(bool focused);

    // The action for Escape; an empty function leaves Escape to the surroundings again.
    void setOnEscape(std::function<void()> onEscape);

    const QString& placeholder() const { return m_placeholder; }
    // The smallest font the placeholder may shrink to; the caption's unless set.
    void setSmallestPlaceholderFont(const QFont& font);
    // The font the placeholder is drawn in at `width`, and the text drawn.
    QFont placeholderFont(qreal width) const;
    QString shownPlaceholder(qreal width) const;
    // The live editor, for callers that watch its keys.
    QLineEdit* lineEdit() const { return m_edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user changed the text (typing, pasting, undoing); setText reports nothing.
    void textEdited(const QString& text);
    void focusedChanged(bool focused);
    void submitted();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the form and the colours the environment asks for.
    void applyEnvironment();
    void setFocusedState(bool focused);

    QLineEdit* m_edit;
    QString m_placeholder;
    QFont m_smallestPlaceholder;
    std::function<void()> m_onEscape;
    bool m_focused = false;
};

} // namespace quillmoor
