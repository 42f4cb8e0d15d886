#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quillmoor {

// A slot of a vertical stack that holds one view which comes and goes: absent, it takes no room
// (not even the stack's spacing, which it keeps as its own `gap` above the view); present, it is
// as high as the view at its width. Coming and going is animated the way a stack of the views
// moves: a spring of response 0.4 s without overshoot, or with Reduce Motion an ease-out over
// 0.15 s. The view fades in while the slot opens (and, with MoveFromTop, slides down from the
// slot's top edge; with Reduce Motion it only fades), and fades out while it closes. A change of
// the view's height while present moves to the new height the same way: the slot follows the
// view's layout by itself (refit does it at once).
//
// Changes before the slot is on screen, and in snapshot mode, happen at once. The view stays
// inside while the slot closes and is hidden once it has closed, so that screen readers do not
// find it.
class Presence : public QWidget {
    Q_OBJECT

public:
    enum class Transition { Fade, MoveFromTop };

    static constexpr double springResponse = 0.4;
    static constexpr int fadeMilliseconds = 150;

    // Takes `content` over; it starts absent.
    Presence(QWidget* content, Transition transition, int gap, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool isPresent() const { return m_present; }
    void setPresent(bool present);

    // The view's height may have changed: move to it.
    void refit();

    // How it looks now: its height (gap included), the view's opacity and where the view's top is.
    qreal shownHeight() const { return m_height; }
    qreal contentOpacity() const { return m_opacity; }
    int contentTop() const;
    bool isAnimating() const;

    QSize sizeHint() const override;
    // As narrow as its parent likes: the view fits itself to the width it is given.
    QSize minimumSizeHint() const override { return { 0, sizeHint().height() }; }

Q_SIGNALS:
    // It has closed and hidden its view.
    void closed();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The full height when present at the current width.
    qreal targetHeight() const;
    void moveTo(qreal height, qreal opacity);
    void place();
    bool animates() const;

    QPointer<QWidget> m_content;
    Transition m_transition;
    int m_gap;
    bool m_present = false;
    // Whether the view slides with the slot's bottom edge (while opening or closing).
    bool m_sliding = false;
    qreal m_height = 0;
    qreal m_opacity = 0;
    qreal m_fromHeight = 0;
    qreal m_fromOpacity = 0;
    qreal m_toHeight = 0;
    qreal m_toOpacity = 0;
    QGraphicsOpacityEffect* m_effect;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace quillmoor
