/*
 * Builds the quick-add panel's content and keeps it in step with the model. The constructor lays
 * the card out: the quick-add view, the banner slot, then the running/hint row. A ModelFollower
 * calls follow() on entry and banner changes, and follow() updates the running row and the banner
 * slot. Any layout request from the card runs fitToCard(), which resets the view's fixed size.
 */
#include "UI/Screens/QuickAddPanelView.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/PanelCard.h"
#include "UI/Kit/SectionSlot.h"
#include "UI/Kit/SystemSymbol.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/BannerView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Theme/Compositing.h"
#include "UI/Theme/Typo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmoor {

// m_margin is initialised before m_card and is read by it, so the card's look depends on whether
// the desktop composites.
QuickAddPanelView::QuickAddPanelView(AppModel* model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_margin(Compositing::active() ? margin : 0)
    , m_card(new PanelCard(m_margin > 0 ? PanelCard::Look { 14, true, 18, 8 } : PanelCard::flat(true)))
    , m_quickAdd(new QuickAddView(model, false, std::move(onClose)))
    , m_banner(new SectionSlot)
    , m_dot(new SystemSymbol(SystemSymbol::Kind::CircleFill, 6, QFont::Normal, &Palette::ink))
    , m_running(new ThemedText(QString(), Typo::caption(), &Palette::muted))
    , m_hint(new ThemedText(KitBundleToken::text("Enter to save · Esc to close"), Typo::caption(), &Palette::muted))
{
    m_banner->setObjectName(QStringLiteral("bannerSlot"));
    m_dot->setObjectName(QStringLiteral("runningDot"));
    m_running->setObjectName(QStringLiteral("runningLabel"));
    m_hint->setObjectName(QStringLiteral("hint"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    outer->setSpacing(0);
    m_card->setFixedWidth(cardWidth);
    outer->addWidget(m_card, 0, Qt::AlignTop | Qt::AlignLeft);
    // The stretch takes any height beyond the card, keeping the card at the top.
    outer->addStretch(1);

    auto* stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(8);
    stack->addWidget(m_quickAdd);
    stack->addWidget(m_banner);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    // Cut to one line rather than pushing the hint away.
    m_running->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Stretch factor 1 gives the running label what the hint leaves.
    row->addWidget(m_running, 1);
    row->addStretch(0);
    row->addWidget(m_hint, 0, Qt::AlignRight);
    stack->addLayout(row);

    auto* follower = new ModelFollower(this, [this] { follow(); });
    follower->follow(model, &AppModel::entriesChanged, &AppModel::bannerChanged);
    // The card's layout requests arrive here whenever candidates or a banner change its height.
    m_card->installEventFilter(this);
    // follow() runs before fitToCard() so the running row and banner are set when the card is
    // measured.
    follow();
    fitToCard();
}

bool QuickAddPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        fitToCard();
    return QWidget::eventFilter(watched, event);
}

void QuickAddPanelView::fitToCard()
{
    // heightForWidth may return -1 when the layout has no height-for-width, so the next line takes
    // the max with the minimum height.
    const int cardHeight = m_card->layout()->heightForWidth(cardWidth);
    const int content = 2 * m_margin + std::max(cardHeight, m_card->layout()->minimumSize().height());
    // Without the margin the view is the card, which then has no clear room below it either.
    const int least = m_margin > 0 ? standardHeight : 0;
    // With margin 24, a card needing 180 gives 228, raised to 260; one needing 240 gives 288. The
    // width is 568.
    setFixedSize(2 * m_margin + cardWidth, std::max(least, content));
}

QString QuickAddPanelView::runningText(const QString& projectName)
{
    return KitBundleToken::fill(
        KitBundleToken::text("Running: %@", "Quick add panel: the timer that runs now, with its project."),
        { projectName });
}

void QuickAddPanelView::follow()
{
    if (!m_model)
        return;
    const std::optional<LocalEntry> running = m_model->running();
    m_dot->setVisible(running.has_value());
    m_running->setVisible(running.has_value());
    // The text is cleared when nothing runs.
    m_running->setText(running ? runningText(running->projectName) : QString());

    const std::optional<Banner>& banner = m_model->banner();
    auto* bannerView = qobject_cast<BannerView*>(m_banner->view());
    // An existing banner view is updated in place. Otherwise the slot fades to a new view or to
    // none, and does nothing when there is neither.
    if (banner && bannerView)
        bannerView->setBanner(*banner);
    else if (banner || bannerView)
        m_banner->setView(
            banner ? new BannerView(m_model, *banner) : nullptr, SectionSlot::Transition::Fade, std::nullopt);
}

} // namespace quillmoor
