#pragma once

#include "UI/Theme/Palette.h"

#include <QFont>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace quillmoor {

// A text of the views: one font, one colour of the palette (looked up at every paint, so it
// follows the colour scheme), drawn on at most `maxLines` lines, the last one cut with an ellipsis
// when the text needs more; 0 lines means as many as the text needs at the width it is given (its
// height then follows its width). It asks for its whole text on one line and takes any width it is
// given, so in a row it shrinks and cuts before its neighbours do.
//
// A screen reader reads it as a static text: its accessible name is the text itself unless the
// caller gives another (a duration read out in words).
class ThemedText : public QWidget {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    ThemedText(const QString& text, const QFont& font, Role color, int maxLines = 1, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Shows `text`, or hides itself while there is none.
    void setTextIfAny(const std::optional<QString>& text);

    Role color() const { return m_color; }
    void setColor(Role color);
    int maxLines() const { return m_maxLines; }

    // Digits take one advance each (durations, totals). Single lines only.
    void setTabularDigits(bool on);
    // Leading by default; trailing lines up the text with the right edge; centred centres each line.
    void setAlignment(Qt::Alignment alignment);
    // What a screen reader says instead of the text; an empty text reads the text again.
    void setSpokenText(const QString& spoken);
    // A single line that ends with `end` keeps that end whole when it is cut: the ellipsis goes into
    // what comes before it (a detail line keeps its date). Empty: the line is cut at its end.
    void setKeptEnd(const QString& end);

    // The lines the text takes at `width`, each as drawn (the last one cut when lines run out).
    QStringList lines(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();
    QStringList layOut(qreal width) const;

    QString m_text;
    QFont m_font;
    Role m_color;
    int m_maxLines;
    bool m_tabular = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_spoken;
    QString m_keptEnd;
    // Laid out once per width, for the last few widths asked about: layout passes ask again and
    // again at the widths they try, and each layout shapes the whole text anew. The lines as
    // painted last are kept shaped for the next paint.
    struct LaidOut {
        qreal width = 0;
        QStringList lines;
    };
    struct Painted {
        qreal width = 0;
        std::vector<QStaticText> lines;
    };
    void forgetLayout();
    mutable std::vector<LaidOut> m_laidOut;
    mutable std::optional<Painted> m_painted;
    mutable std::optional<QSize> m_sizeHint;
};

} // namespace quillmoor
