#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quillmoor {

class FadeScaleEffect;

// One section of a stacked screen that comes and goes: it holds at most one view and, when a view
// is put in or taken out with an animation, grows or shrinks its height over the animation (so the
// sections below move along), while the view fades in (optionally growing from 96 % anchored at
// its top edge) or fades out. Without a view, and once a leaving view is gone, the slot is hidden,
// so the stack's spacing does not count it.
class SectionSlot : public QWidget {
    Q_OBJECT

public:
    enum class Transition {
        Fade, // fades in and out
        FadeAndScale, // fades in growing from 96 % at the top edge; fades out
    };

    // How a change moves: a critically damped spring of a response, or an ease-out of a duration.
    struct Timing {
        enum class Curve { Spring, EaseOut } curve;
        double seconds;

        bool operator==(const Timing&) const = default;
    };

    static constexpr double enteringScale = 0.96;

    explicit SectionSlot(QWidget* parent = nullptr);
    ~SectionSlot() override;

    // The view present (none while absent; a view that is leaving is no longer present).
    QWidget* view() const { return m_view; }

    // Puts `view` in, taking it over, or with nullptr takes the present view out (it is deleted once
    // it has left). With a timing the change animates; without, it happens at once. A view still
    // leaving when another comes in is dropped at once.
    void setView(QWidget* view, Transition transition, std::optional<Timing> timing);

    // Whether an entry or exit is under way.
    bool isAnimating() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view being shown or leaving.
    QWidget* shown() const;
    int fullHeight(int width) const;
    void place();
    void setProgress(double progress);
    void finish();
    static void drop(QPointer<QWidget>& view);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_leaving;
    Transition m_transition = Transition::Fade;
    double m_progress = 1;
    QVariantAnimation* m_animation = nullptr;
    QPointer<FadeScaleEffect> m_effect;
};

} // namespace quillmoor
