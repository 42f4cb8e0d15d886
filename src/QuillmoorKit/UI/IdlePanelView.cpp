/*
 * Keeps the away-time panel's content in step with the model. On every pendingIdleChanged it
 * updates the prompt card already shown, builds a card when a question appears, or schedules the
 * card's removal when the question is gone.
 */
#include "UI/IdlePanelView.h"

#include "App/AppModel.h"
#include "UI/IdlePromptCard.h"
#include "UI/PanelCard.h"
#include "UI/WidgetRemoval.h"

#include <QVBoxLayout>

namespace quillmoor {

IdlePanelView::IdlePanelView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    outer->addStretch(1);
    setFixedSize(360, 200);
    connect(model, &AppModel::pendingIdleChanged, this, &IdlePanelView::follow);
    // The first call shows a question that is already pending when the view is built.
    follow();
}

void IdlePanelView::follow()
{
    // The model is held through a QPointer, so once it is destroyed this does nothing.
    if (!m_model)
        return;
    const std::optional<IdlePrompt>& prompt = m_model->pendingIdle();
    if (prompt && m_prompt) {
        m_prompt->setPrompt(*prompt);
        return;
    }
    if (prompt) {
        m_card = new PanelCard({14, false, 14, 6}, this);
        auto* inside = new QVBoxLayout(m_card);
        inside->setContentsMargins(inset, inset, inset, inset);
        m_prompt = new IdlePromptCard(m_model, *prompt, m_card);
        inside->addWidget(m_prompt);
        // Index 0 puts the card before the stretch added in the constructor, so it sits at the
        // top.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_card);
        m_card->show();
    } else if (m_card) {
        // Later: the question is answered from inside a click on the card.
        WidgetRemoval::later(m_card);
        m_card = nullptr;
        m_prompt = nullptr;
    }
}

} // namespace quillmoor
