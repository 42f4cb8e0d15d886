#pragma once

#include <QWidget>

namespace quillmoor {

// A key-cap label for a keyboard shortcut such as "Ctrl+Alt+Space": the text in the system font 11
// medium (smaller where its neighbours need the room) and `mutedStrong`, 6 of padding left and
// right, 20 high, on a `chip` rounded rectangle (radius 5). A screen reader reads a shortcut's keys
// as words ("Control Alt Space") and any other text as it is (not translated).
class KeyCap : public QWidget {
    Q_OBJECT

public:
    static constexpr int capHeight = 20;
    static constexpr int padding = 6;
    // The size of its text, as Typo::system takes it.
    static constexpr qreal textSize = 11;

    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    // Draws the text at `size` (Typo::system's) rather than textSize.
    void setTextSize(qreal size);
    qreal shownTextSize() const { return m_textSize; }
    // How wide a key cap showing `text` at `size` is.
    static int widthFor(const QString& text, qreal size);

    // The desktop's own name of `keys`, as a key cap and the texts around it show it ("Ctrl+Alt+Space").
    static QString shortcutText(QKeyCombination keys);

    // What a screen reader says for a key cap showing `text`.
    static QString spokenLabel(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_textSize = textSize;
};

} // namespace quillmoor
