#include "UI/Kit/ChipsRow.h"

#include "UI/Kit/ChipView.h"
#include "UI/Kit/FlowLayout.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <set>

namespace quillmoor {

namespace {

// The row as a screen reader sees it: one text element without children.
class ChipsRowAccessible : public QAccessibleWidget {
public:
    explicit ChipsRowAccessible(QWidget* row)
        : QAccessibleWidget(row, QAccessible::StaticText)
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* chipsRowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1StringView(ChipsRow::staticMetaObject.className()) && object && object->isWidgetType())
        return new ChipsRowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ChipsRow::ChipsRow(QWidget* parent)
    : QWidget(parent)
    , m_layout(new FlowLayout(spacing, lineSpacing, this))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(chipsRowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(Chip::spoken({}));
}

void ChipsRow::setChips(const QList<Chip>& chips)
{
    if (chips == m_chips)
        return;

    // A kind is a chip's identity: a second chip of a kind already in the row is left out.
    m_chips.clear();
    std::set<Chip::Kind> kinds;
    QList<ChipView*> ordered;
    for (const Chip& chip : chips) {
        if (!kinds.insert(chip.kind).second)
            continue;
        const auto index = m_chips.size();
        m_chips.append(chip);
        ChipView*& view = m_views[chip.kind];
        if (view) {
            view->setChip(chip);
            view->setIndex(static_cast<int>(index));
        } else {
            view = new ChipView(chip, static_cast<int>(index), this);
            // Shown now, not later from the event loop: the flow leaves hidden views out, and the
            // row's height is read right after this (a stop sentence replaces every chip at once).
            view->show();
        }
        ordered.append(view);
    }
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (kinds.contains(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_views.erase(it);
    }

    // Put the layout's items in the order of the chips.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    for (ChipView* view : ordered)
        m_layout->addWidget(view);

    setAccessibleName(Chip::spoken(m_chips));
    updateGeometry();
}

QList<ChipView*> ChipsRow::views() const
{
    QList<ChipView*> views;
    for (const Chip& chip : m_chips)
        views.append(m_views.at(chip.kind));
    return views;
}

} // namespace quillmoor
