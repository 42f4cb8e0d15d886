#pragma once

#include <QPointer>
#include <QWidget>

namespace quillmoor {

class AppModel;
class IdlePromptCard;
class PanelCard;

// The content of the floating away-time panel: while the model has an away-time question, its
// card (inset 8 on a rounded `popover` card with a soft shadow) in a clear margin of 20, 360 × 200
// in all with the card at the top; without a question, nothing. The card's buttons answer through
// the model, which then has the panel hidden. On a desktop without a compositing manager the card
// fills the view edge to edge, without the margin and the shadow, which would show black there.
class IdlePanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 20;
    static constexpr int inset = 8;

    explicit IdlePanelView(AppModel* model, QWidget* parent = nullptr);

    // The clear margin around the card: `margin` where the desktop composites, else 0.
    int clearMargin() const { return m_margin; }

    // None while no question is open.
    PanelCard* card() const { return m_card; }
    IdlePromptCard* promptCard() const { return m_prompt; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<AppModel> m_model;
    int m_margin;
    PanelCard* m_card = nullptr;
    IdlePromptCard* m_prompt = nullptr;
};

} // namespace quillmoor
