#include "UI/Screens/BannerView.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmoor {

BannerView::BannerView(AppModel* model, Banner banner, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_text(new ThemedText(QString(), Typo::weighted(Typo::detail(), QFont::Medium), &Palette::text, 0, this))
{
    m_text->setObjectName(QStringLiteral("textLabel"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(8);
    // Both in fonts of one size, so aligning their tops lines up their first baselines (the text
    // lowered by the button's padding while the button shows).
    m_textColumn = new QVBoxLayout;
    m_textColumn->addWidget(m_text);
    layout->addLayout(m_textColumn, 1);
    setBanner(banner);
}

void BannerView::setBanner(const Banner& banner)
{
    m_banner = banner;
    m_text->setText(banner.text);
    m_text->setColor(banner.isError ? &Palette::seal : &Palette::text);
    setAccessibleName(banner.text);

    const bool canUndo = banner.undoEntryKey.has_value();
    if (canUndo && !m_undo) {
        m_undo = new TextButton(
            KitBundleToken::text("Undo"), Typo::weighted(Typo::detail(), QFont::Bold), &Palette::ink, this);
        m_undo->setShortcut(QKeySequence::Undo);
        connect(m_undo, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->undo(m_banner);
        });
        static_cast<QHBoxLayout*>(layout())->addWidget(m_undo, 0, Qt::AlignTop);
    } else if (!canUndo && m_undo) {
        // Later: the banner may change from inside the button's own click.
        m_undo->setShortcut({});
        WidgetRemoval::later(m_undo);
        m_undo = nullptr;
    }
    // Inset by 12 and 8 whatever shows: the button's padding lies within the inset.
    const QMargins pad = canUndo ? TextButton::padding : QMargins();
    layout()->setContentsMargins(12, 8 - pad.top(), 12 - pad.right(), 8 - pad.bottom());
    m_textColumn->setContentsMargins(0, pad.top(), 0, pad.bottom());
    update();
}

void BannerView::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    RoundedShape::fill(painter, QRectF(rect()), 8, m_banner.isError ? palette.alertTint : palette.chip);
}

} // namespace quillmoor
