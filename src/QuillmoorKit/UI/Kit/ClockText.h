#pragma once

#include <QString>
#include <QWidget>

namespace quillmoor {

class SpringAnimation;

// The running timer's clock: elapsed seconds as hours, minutes and seconds ("1:02:03") in the clock
// font and `onInk`, digits on equal advances, kept at its own size. When the seconds change, only
// the characters that changed are swapped, counting up: the old one rises out and fades while the
// new one rises in from below, on a spring of response 0.3 s and damping fraction 0.85. With
// Reduce Motion the new text simply replaces the old.
//
// The first time it is given shows at once. A screen reader hears "Running for" and the time in
// words.
class ClockText : public QWidget {
    Q_OBJECT

public:
    static constexpr double response = 0.3;
    static constexpr double dampingFraction = 0.85;

    explicit ClockText(QWidget* parent = nullptr);

    qint64 seconds() const { return m_seconds; }
    void setSeconds(qint64 seconds);
    QString text() const { return m_text; }

    // Whether a change is still being swapped in.
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_seconds = -1; // none given yet
    QString m_text;
    QString m_previous;
    double m_progress = 1; // 0 when a swap starts, 1 (after some overshoot) when it has settled
    SpringAnimation* m_animation;
};

} // namespace quillmoor
