#include "UI/Screens/StartPicker.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "Core/Naming.h"
#include "UI/Kit/Accessibility.h"
#include "UI/Kit/FieldFrame.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/SystemSymbol.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmoor {

// A field of the picker: a symbol and the input on a `field` rounded rectangle (radius 8) whose
// inner border is `ink`, 2 wide, while the input has the keyboard, and a 1-wide `lineControl`
// line (at `restingOpacity`) otherwise.
class StartPicker::Field : public QWidget {
public:
    Field(SystemSymbol::Kind symbol, const QString& placeholder, const QString& accessibleName, int height,
        qreal restingOpacity)
        : m_input(new InputField(placeholder, accessibleName))
        , m_restingOpacity(restingOpacity)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        row->addWidget(new SystemSymbol(symbol, 12, QFont::DemiBold, &Palette::muted), 0, Qt::AlignVCenter);
        row->addWidget(m_input, 1, Qt::AlignVCenter);
        connect(m_input, &InputField::focusedChanged, this, [this] { update(); });
    }

    InputField* input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Environment::palette(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        FieldFrame::paint(painter, QRectF(rect()), 8, palette, m_input->isFocused(), m_restingOpacity);
    }

private:
    InputField* m_input;
    qreal m_restingOpacity;
};

// The rows as one stop of the keyboard: Up and Down move the selection, Space and Return start the
// selected row. The rows themselves take no focus.
class StartPicker::List : public QWidget {
public:
    std::function<void(bool down)> onArrow;
    std::function<void()> onStart;
    std::function<void()> onFocusChanged;

    List() { setFocusPolicy(Qt::TabFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (plain ? event->key() : Qt::Key_unknown) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            onArrow(event->key() == Qt::Key_Down);
            return;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat())
                onStart();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (onFocusChanged)
            onFocusChanged();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        if (onFocusChanged)
            onFocusChanged();
    }
};

// One option: the project name over the client and task, and a play symbol that is solid on the
// selected row and faint on the others; the selected row lies on a `chip` rounded rectangle, with
// the keyboard's ring around it while the list has the keyboard.
class StartPicker::Row : public PressableButton {
public:
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 6;
    static constexpr qreal symbolSide = 10;

    Row()
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The list is the keyboard's stop; a row is only its current place.
        setFocusPolicy(Qt::NoFocus);
        Accessibility::makeOption(this);
    }

    bool showsFocusRing() const override { return m_selected && parentWidget() && parentWidget()->hasFocus(); }

    const PairOption& option() const { return m_option; }
    void setOption(const PairOption& option)
    {
        m_option = option;
        setAccessibleName(rowLabel(option));
        update();
    }

    void setSelected(bool selected, bool active)
    {
        Accessibility::setSelected(this, selected, active);
        // The ring follows the list's keyboard focus, which `active` reflects.
        if (selected == m_selected && active == m_active)
            return;
        m_selected = selected;
        m_active = active;
        update();
    }

    QSize sizeHint() const override
    {
        const qreal height = 2 * verticalPadding + QFontMetricsF(Typo::bodyStrong()).height() + 1
            + QFontMetricsF(Typo::detail()).height();
        return { 0, static_cast<int>(std::ceil(height)) };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override
    {
        const QRectF bounds(rect());
        if (m_selected)
            RoundedShape::fill(painter, bounds, 6, palette.chip);
        const QRectF inner = bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
        const QRectF symbol(inner.right() - symbolSide, inner.center().y() - symbolSide / 2, symbolSide, symbolSide);
        painter.save();
        painter.setOpacity(painter.opacity() * (m_selected ? 1 : 0.35));
        SystemSymbol::paint(painter, SystemSymbol::Kind::PlayFill, symbol, palette.ink, QFont::Bold);
        painter.restore();

        const qreal textWidth = std::max<qreal>(0, symbol.left() - 8 - inner.left());
        const QFontMetricsF strong(Typo::bodyStrong());
        const QFontMetricsF detail(Typo::detail());
        painter.setFont(Typo::bodyStrong());
        painter.setPen(palette.text);
        painter.drawText(QPointF(inner.left(), inner.top() + strong.ascent()),
            strong.elidedText(m_option.projectName, Qt::ElideRight, textWidth));
        painter.setFont(Typo::detail());
        painter.setPen(palette.muted);
        painter.drawText(QPointF(inner.left(), inner.top() + strong.height() + 1 + detail.ascent()),
            detail.elidedText(Naming::detail(m_option.clientName, m_option.taskName), Qt::ElideRight, textWidth));
    }

private:
    PairOption m_option;
    bool m_selected = false;
    bool m_active = false;
};

StartPicker::StartPicker(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_cancel(new TextButton(KitBundleToken::text("Cancel"), Typo::bodyStrong(), &Palette::ink))
    , m_search(new Field(SystemSymbol::Kind::MagnifyingGlass, KitBundleToken::text("Search projects and tasks"),
          KitBundleToken::text("Search projects and tasks"), searchHeight, 1))
    , m_notes(new Field(SystemSymbol::Kind::NoteText, KitBundleToken::text("Notes (optional)"),
          KitBundleToken::text("Notes", "VoiceOver name of the notes field."), notesHeight, 0.7))
    , m_empty(new ThemedText(QString(), Typo::detail(), &Palette::muted, 0))
    , m_emptyBox(new QWidget)
    , m_rowsBox(new List)
{
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_empty->setObjectName(QStringLiteral("emptyLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Accessibility::setRole(m_rowsBox, QAccessible::List);
    m_rowsBox->setAccessibleName(
        KitBundleToken::text("Projects and tasks", "VoiceOver name of the start picker's list of projects and tasks."));

    auto* header = new QHBoxLayout;
    header->addWidget(
        new ThemedText(KitBundleToken::text("Start a timer"), Typo::label(), &Palette::text), 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_cancel, 0, Qt::AlignVCenter);

    auto* emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(0, 8, 0, 8);
    emptyLayout->addWidget(m_empty);

    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(header);
    column->addWidget(m_search);
    column->addWidget(m_emptyBox);
    column->addWidget(m_rowsBox);
    column->addWidget(m_notes);

    // Escape anywhere in the window; the picker's own fields take it first and close just the same.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &StartPicker::close);
    connect(m_cancel, &QAbstractButton::clicked, this, &StartPicker::close);

    InputField* search = m_search->input();
    InputField* notes = m_notes->input();
    search->setText(model->pickerQuery());
    notes->setText(model->pickerNotes());
    search->setOnEscape([this] { close(); });
    notes->setOnEscape([this] { close(); });
    connect(search, &InputField::submitted, this, &StartPicker::startSelected);
    connect(notes, &InputField::submitted, this, &StartPicker::startSelected);
    search->lineEdit()->installEventFilter(this);
    connect(search, &InputField::textEdited, model, &AppModel::setPickerQuery);
    connect(notes, &InputField::textEdited, model, &AppModel::setPickerNotes);

    m_follower = new ModelFollower(this, [this] { rebuild(); });
    connect(model, &AppModel::pickerQueryChanged, this, [this] {
        m_search->input()->setText(m_model->pickerQuery());
        m_selection = 0;
        m_arrowed = false;
        m_follower->changed();
    });
    // The selected row reads as focused only while the search field or the list has the keyboard.
    connect(search, &InputField::focusedChanged, this, [this] { select(m_selection); });
    m_rowsBox->onFocusChanged = [this] { select(m_selection); };
    m_rowsBox->onArrow
        = [this](bool down) { select(down ? moveDown(m_selection, m_options.size()) : moveUp(m_selection)); };
    m_rowsBox->onStart = [this] { startSelected(); };
    connect(model, &AppModel::pickerNotesChanged, this, [this] { m_notes->input()->setText(m_model->pickerNotes()); });
    // The options follow the catalog and, through how often each pair was used, the entries.
    m_follower->follow(model, &AppModel::catalogChanged, &AppModel::entriesChanged);
    rebuild();
}

StartPicker::~StartPicker()
{
    // The fields and the list go after this part of the picker, and report losing the focus as
    // they go: nothing of the picker may answer then.
    disconnect(m_search->input(), nullptr, this, nullptr);
    m_rowsBox->onFocusChanged = nullptr;
}

int StartPicker::moveDown(int selection, qsizetype count)
{
    if (count == 0)
        return 0;
    return static_cast<int>(std::min<qsizetype>(selection + 1, count - 1));
}

int StartPicker::moveUp(int selection)
{
    return std::max(selection - 1, 0);
}

QString StartPicker::emptyText(bool catalogHasProjects)
{
    if (!catalogHasProjects)
        return KitBundleToken::text("You're not on any project yet. An administrator adds you in Quillmoor.");
    return KitBundleToken::text("No project or task matches.");
}

QString StartPicker::rowLabel(const PairOption& option)
{
    return KitBundleToken::fill(KitBundleToken::text("Start a timer for %@, %@, %@",
                                    "VoiceOver label of a start picker row: project, task, client."),
        { option.projectName, option.taskName, option.clientName });
}

InputField* StartPicker::searchField() const
{
    return m_search->input();
}

InputField* StartPicker::notesField() const
{
    return m_notes->input();
}

QList<QAbstractButton*> StartPicker::rows() const
{
    return { m_rows.begin(), m_rows.end() };
}

void StartPicker::rebuild()
{
    if (!m_model)
        return;
    m_options = m_model->pickerOptions();
    m_empty->setText(emptyText(!m_model->catalog().projects.isEmpty()));
    m_emptyBox->setVisible(m_options.isEmpty());
    m_rowsBox->setVisible(!m_options.isEmpty());

    auto* layout = static_cast<QVBoxLayout*>(m_rowsBox->layout());
    while (m_rows.size() > m_options.size()) {
        // The row may be the one whose click is being handled: let it finish first.
        WidgetRemoval::later(m_rows.takeLast(), layout);
    }
    while (m_rows.size() < m_options.size()) {
        auto* row = new Row;
        connect(row, &QAbstractButton::clicked, this, [this, row] { start(row->option()); });
        layout->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_options.size(); ++i)
        m_rows[i]->setOption(m_options[i]);
    select(m_selection);
}

void StartPicker::select(int selection)
{
    m_selection = selection;
    const bool active = selectionActive();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(i == m_selection, active);
}

bool StartPicker::selectionActive() const
{
    return m_rowsBox->hasFocus() || (m_arrowed && m_search->input()->isFocused());
}

QWidget* StartPicker::list() const
{
    return m_rowsBox;
}

void StartPicker::close()
{
    // Turning the picker off may remove it: the model is all that is used afterwards.
    const QPointer<AppModel> model = m_model;
    if (!model)
        return;
    model->setShowPicker(false);
    model->setPickerQuery(QString());
    model->setPickerNotes(QString());
}

void StartPicker::startSelected()
{
    if (m_selection >= 0 && m_selection < m_options.size())
        start(m_options[m_selection]);
}

void StartPicker::start(const PairOption& option)
{
    // A copy: starting rebuilds the rows and the options this may point into.
    const PairOption chosen = option;
    if (const QPointer<AppModel> model = m_model)
        model->startFromPicker(chosen);
}

void StartPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // After the current step, once the window has taken the picker in.
    QTimer::singleShot(0, this, [this] { m_search->input()->setFocused(true); });
}

bool StartPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search->input()->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down) {
            m_arrowed = true;
            select(moveDown(m_selection, m_options.size()));
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            m_arrowed = true;
            select(moveUp(m_selection));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmoor
