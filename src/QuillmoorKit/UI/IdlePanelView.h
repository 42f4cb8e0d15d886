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
// the model, which then has the panel hidden.
class IdlePanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 20;
    static constexpr int inset = 8;

    explicit IdlePanelView(AppModel* model, QWidget* parent = nullptr);

    // None while no question is open.
    PanelCard* card() const { return m_card; }
    IdlePromptCard* promptCard() const { return m_prompt; }

private:
    void follow();

    QPointer<AppModel> m_model;
    PanelCard* m_card = nullptr;
    IdlePromptCard* m_prompt = nullptr;
};

} // namespace quillmoor
