#include "UI/Screens/QuickAddView.h"

#include "Core/KitBundleToken.h"
#include "Core/Naming.h"
#include "Core/QuickAddParser.h"
#include "Core/Shortcuts.h"
#include "UI/Kit/ChipsRow.h"
#include "UI/Kit/FieldFrame.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/Presence.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quillmoor {

namespace {

// The rounded field behind the input row, its border and the plus sign at its start. The sign is
// painted here rather than being a widget of its own, so that screen readers skip it.
class FieldRow : public QWidget {
public:
    FieldRow(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(QuickAddView::rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Whether the frame shows the highlighted border.
    std::function<bool()> highlighted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Environment::palette(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        FieldFrame::paint(painter, bounds, 10, palette, highlighted && highlighted());

        const qreal side = QuickAddView::symbolSide;
        const QRectF circle(QuickAddView::rowPadding, (bounds.height() - side) / 2, side, side);
        // The sign is cut out of the circle once: the row repaints as the field's text changes.
        if (circle != m_signCircle) {
            m_sign = QuickAddView::plusCircle(circle);
            m_signCircle = circle;
        }
        painter.fillPath(m_sign, palette.ink);
    }

private:
    QRectF m_signCircle;
    QPainterPath m_sign;
};

// One candidate: the project name, then client and task, on a `chip` rounded rectangle.
class CandidateButton : public PressableButton {
public:
    static constexpr int height = 28;
    static constexpr int padding = 8;

    CandidateButton(const Candidate& candidate, QWidget* parent)
        : PressableButton(parent)
        , m_candidate(candidate)
        , m_detail(Naming::detail(candidate.clientName, candidate.taskName))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(candidate.projectName);
        setAccessibleName(KitBundleToken::fill(
            KitBundleToken::text("Save on %@, %@"), { candidate.projectName, candidate.taskName }));
    }

    const Candidate& candidate() const { return m_candidate; }

    QSize sizeHint() const override
    {
        const qreal width = QFontMetricsF(Typo::bodyStrong()).horizontalAdvance(m_candidate.projectName) + padding
            + QFontMetricsF(Typo::detail()).horizontalAdvance(m_detail) + 2 * padding;
        return { static_cast<int>(std::ceil(width)), height };
    }
    QSize minimumSizeHint() const override { return { 0, height }; }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override
    {
        const QRectF bounds(rect());
        RoundedShape::fill(painter, bounds, 6, palette.chip);

        // One line: the name first, the detail in what is left; a name too long for both leaves
        // the detail at least two fifths of the line, so that candidates stay told apart.
        const QRectF area = bounds.adjusted(padding, 0, -padding, 0);
        const QFontMetricsF nameMetrics(Typo::bodyStrong());
        const qreal detailWidth = QFontMetricsF(Typo::detail()).horizontalAdvance(m_detail);
        const qreal nameRoom
            = nameMetrics.horizontalAdvance(m_candidate.projectName) + padding + detailWidth > area.width()
            ? std::max(area.width() * 0.6, area.width() - padding - detailWidth)
            : area.width();
        const QString name = nameMetrics.elidedText(m_candidate.projectName, Qt::ElideRight, nameRoom);
        const qreal nameWidth = nameMetrics.horizontalAdvance(name);
        painter.setFont(Typo::bodyStrong());
        painter.setPen(palette.text);
        painter.drawText(QRectF(area.left(), area.top(), nameWidth, area.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        const qreal left = area.left() + nameWidth + padding;
        if (left >= area.right())
            return;
        const QString detail = QFontMetricsF(Typo::detail()).elidedText(m_detail, Qt::ElideRight, area.right() - left);
        painter.setFont(Typo::detail());
        painter.setPen(palette.muted);
        painter.drawText(QRectF(left, area.top(), area.right() - left, area.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail);
    }

private:
    Candidate m_candidate;
    QString m_detail;
};

} // namespace

QuickAddView::QuickAddView(AppModel* model, bool showsShortcut, std::function<void()> onEscape, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_showsShortcut(showsShortcut)
    , m_onEscape(std::move(onEscape))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The slots below keep the stack's spacing as their own gap, so that an absent one takes no room.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* row = new FieldRow(this);
    m_row = row;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(rowPadding + symbolSide + spacing, 0, rowPadding, 0);
    rowLayout->setSpacing(spacing);
    // The example sentence is shown as it is, in every language.
    m_field = new InputField(QStringLiteral("2h acme logo yesterday"),
        KitBundleToken::text("Type it like you say it", "VoiceOver name of the quick add field."), row);
    rowLayout->addWidget(m_field, 1);
    m_keyCap = new KeyCap(KeyCap::shortcutText(Shortcuts::quickAdd), row);
    rowLayout->addWidget(m_keyCap);
    // The border stays highlighted while the field holds text, even without the keyboard.
    row->highlighted = [this] { return m_field->isFocused() || (m_model && !m_model->quickAddText().isEmpty()); };
    stack->addWidget(row);

    m_chips = new ChipsRow;
    m_chipsSlot = new Presence(m_chips, Presence::Transition::MoveFromTop, spacing, this);
    stack->addWidget(m_chipsSlot);
    // A row that went away and comes back starts over: its chips appear one after another again.
    connect(m_chipsSlot, &Presence::closed, this, [this] { m_chips->setChips({}); });

    m_candidates = new QWidget;
    auto* candidates = new QVBoxLayout(m_candidates);
    candidates->setContentsMargins(0, 0, 0, 0);
    candidates->setSpacing(4);
    m_candidatesSlot = new Presence(m_candidates, Presence::Transition::Fade, spacing, this);
    stack->addWidget(m_candidatesSlot);

    connect(m_field, &InputField::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setQuickAddText(text);
    });
    connect(m_field, &InputField::submitted, this, [this] {
        if (m_model)
            m_model->submitQuickAdd();
    });
    connect(m_field, &InputField::focusedChanged, row, qOverload<>(&QWidget::update));

    m_follower = new ModelFollower(this, [this] { refresh(); });
    if (m_model) {
        m_follower->follow(m_model.data(), &AppModel::quickAddTextChanged, &AppModel::catalogChanged,
            &AppModel::entriesChanged, &AppModel::accountChanged, &AppModel::hotKeyAvailableChanged);
        connect(m_model, &AppModel::focusRequestChanged, this, &QuickAddView::focusSoon);
    }
    refresh();
}

QuickAddView::Content QuickAddView::content(
    const QString& text, const ParseContext& context, bool timerRunning, bool showsShortcut)
{
    const QuickAdd result = QuickAddParser::parse(text, context);
    return { Chip::of(result, timerRunning), candidatesOf(result), showsShortcut && text.isEmpty() };
}

QList<Candidate> QuickAddView::candidatesOf(const QuickAdd& result)
{
    const QuickAdd::Entry* entry = result.as<QuickAdd::Entry>();
    if (!entry || entry->draft.match)
        return {};
    return entry->draft.candidates;
}

QPainterPath QuickAddView::plusCircle(const QRectF& circle)
{
    QPainterPath sign;
    sign.addEllipse(circle);
    const qreal side = circle.width();
    const qreal arm = side * 0.28;
    const qreal thickness = side * 0.14;
    const QPointF centre = circle.center();
    QPainterPath plus;
    // The bars cross: under the even-odd rule their overlap would be a hole in the plus, and the
    // centre would stay painted.
    plus.setFillRule(Qt::WindingFill);
    plus.addRect(QRectF(centre.x() - arm, centre.y() - thickness / 2, 2 * arm, thickness));
    plus.addRect(QRectF(centre.x() - thickness / 2, centre.y() - arm, thickness, 2 * arm));
    return sign.subtracted(plus.simplified());
}

bool QuickAddView::isFocused() const
{
    return m_field->isFocused();
}

QList<PressableButton*> QuickAddView::candidateButtons() const
{
    return m_buttons;
}

void QuickAddView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusSoon();
}

void QuickAddView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitShortcut();
}

void QuickAddView::fitShortcut()
{
    if (!m_showsShortcut)
        return;
    // The example sentence shrinks down to the caption size beside the key cap; where the key's
    // name is long ("Strg+Alt+Leertaste") that still cuts it, and both then go down together, a half
    // size at a time, until both show whole.
    const qreal room
        = width() - (rowPadding + symbolSide + spacing) - rowPadding - spacing - InputField::editorTextMargin;
    const auto fits = [&](qreal size) {
        return QFontMetricsF(Typo::system(size, Typo::input().weight())).horizontalAdvance(m_field->placeholder())
            + KeyCap::widthFor(m_keyCap->text(), size)
            <= room;
    };
    qreal size = KeyCap::textSize;
    while (size > smallestSharedSize && !fits(size))
        size -= 0.5;
    m_keyCap->setTextSize(size);
    m_field->setSmallestPlaceholderFont(Typo::system(size, Typo::input().weight()));
}

void QuickAddView::refresh()
{
    if (!m_model)
        return;
    const QString& text = m_model->quickAddText();
    m_field->setText(text);
    // An empty field reads as nothing whatever the context, whose usage counts walk the entries.
    const ParseContext context = text.isEmpty() ? ParseContext() : m_model->parseContext();
    // The key cap advertises the shortcut only where it was registered.
    const Content shown
        = content(text, context, m_model->running().has_value(), m_showsShortcut && m_model->hotKeyAvailable());

    m_keyCap->setVisible(shown.showsKeyCap);
    if (shown.chips.isEmpty()) {
        // The last chips stay in the row while it goes.
        m_chipsSlot->setPresent(false);
    } else {
        m_chips->setChips(shown.chips);
        present(m_chipsSlot);
    }
    if (shown.candidates.isEmpty()) {
        m_candidatesSlot->setPresent(false);
    } else {
        showCandidates(shown.candidates);
        present(m_candidatesSlot);
    }
    // The border stays highlighted while the field holds text.
    if (!text.isEmpty() != m_rowHoldsText) {
        m_rowHoldsText = !text.isEmpty();
        m_row->update();
    }
    updateEscape();
}

void QuickAddView::present(Presence* slot)
{
    // A slot that is opening already follows its view's new height; one that was open moves to it.
    if (slot->isPresent())
        slot->refit();
    else
        slot->setPresent(true);
}

void QuickAddView::showCandidates(const QList<Candidate>& candidates)
{
    if (candidates == m_shownCandidates && !candidateButtons().isEmpty())
        return;
    m_shownCandidates = candidates;
    auto* layout = static_cast<QVBoxLayout*>(m_candidates->layout());
    for (PressableButton* button : std::as_const(m_buttons)) {
        // The click of this very button may be what changed the candidates (its save counts as a
        // use of the pair): let the click finish first.
        WidgetRemoval::later(button, layout);
    }
    m_buttons.clear();
    for (const Candidate& candidate : candidates) {
        auto* button = new CandidateButton(candidate, m_candidates);
        button->setObjectName(candidate.pair().id());
        connect(button, &QAbstractButton::clicked, this, [this, candidate] {
            if (m_model)
                m_model->submitQuickAdd(candidate);
        });
        layout->addWidget(button);
        // Shown now, not later from the event loop: the column leaves hidden buttons out, and its
        // slot reads its height right after this.
        button->show();
        m_buttons.append(button);
    }
}

void QuickAddView::updateEscape()
{
    if (m_model && !m_model->quickAddText().isEmpty()) {
        m_field->setOnEscape([model = m_model] {
            if (model)
                model->setQuickAddText(QString());
        });
        return;
    }
    // Without an action of the view's own the field leaves Escape to the window.
    m_field->setOnEscape(m_onEscape);
}

void QuickAddView::focusSoon()
{
    QTimer::singleShot(0, this, [this] { m_field->setFocused(true); });
}

} // namespace quillmoor
