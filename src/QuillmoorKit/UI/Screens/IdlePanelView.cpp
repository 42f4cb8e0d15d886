/*
 * Hosts the away-time card in a translucent widget and adds or removes it as the model's pending
 * prompt comes and goes. follow() runs once in the constructor and again on each
 * pendingIdleChanged: it updates a card already shown, builds a new card with its prompt, or
 * schedules the card's removal.
 */
#include "UI/Screens/IdlePanelView.h"

#include "App/AppModel.h"
#include "UI/Kit/PanelCard.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Theme/Compositing.h"
#include "UI/Theme/Environment.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmoor {

IdlePanelView::IdlePanelView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_margin(Compositing::active() ? margin : 0)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    outer->setSpacing(0);
    outer->addStretch(1);
    // With a margin of 20 this is 360 × 200; with no margin it shrinks by 40 each way, to 320 ×
    // 160.
    setFixedSize(360 - 2 * (margin - m_margin), 200 - 2 * (margin - m_margin));
    connect(model, &AppModel::pendingIdleChanged, this, &IdlePanelView::follow);
    follow();
}

void IdlePanelView::paintEvent(QPaintEvent*)
{
    // Without a compositor nothing here may stay clear (it would show black), even with no card.
    if (m_margin > 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Environment::palette(this).popover);
}

void IdlePanelView::follow()
{
    if (!m_model)
        return;
    const std::optional<IdlePrompt>& prompt = m_model->pendingIdle();
    // A card already up is given the new prompt in place rather than rebuilt.
    if (prompt && m_prompt) {
        m_prompt->setPrompt(*prompt);
        return;
    }
    if (prompt) {
        // Composited: radius 14 and a shadow inside the clear margin; otherwise the flat look.
        m_card = new PanelCard(m_margin > 0 ? PanelCard::Look { 14, false, 14, 6 } : PanelCard::flat(false), this);
        auto* inside = new QVBoxLayout(m_card);
        inside->setContentsMargins(inset, inset, inset, inset);
        m_prompt = new IdlePromptCard(m_model, *prompt, m_card);
        inside->addWidget(m_prompt);
        // Inserted at index 0, ahead of the stretch, so the card sits at the top.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_card);
        m_card->show();
        if (m_margin == 0) {
            // Edge to edge, the view is the card.
            setFixedSize(width(), m_card->layout()->heightForWidth(width()));
        }
    } else if (m_card) {
        // Later: the question is answered from inside a click on the card.
        WidgetRemoval::later(m_card);
        // The pointers are cleared at once, so the next prompt builds a fresh card.
        m_card = nullptr;
        m_prompt = nullptr;
    }
}

} // namespace quillmoor
