#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillmoor {

class AppModel;
class PanelCard;
class QuickAddView;
class SectionSlot;
class ThemedText;

// The content of the floating quick-add panel: a card 520 wide in a clear margin of 24 (568 × 260
// in all, the card at the top) holding the quick-add field without its shortcut hint (Escape on an
// empty field closes the panel through `onClose`), the banner while one shows, and a hint row: a
// dot and "Running: <project>" while a timer runs, then "Enter to save · Esc to close".
//
// It fixes its own size: 260 high, or as high as the card needs when candidates and a banner show
// together, so that every candidate keeps its full height (the panel follows). On a desktop without
// a compositing manager the card fills the view edge to edge, without the margin and the shadow,
// which would show black there.
class QuickAddPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 24;
    static constexpr int cardWidth = 520;
    static constexpr int inset = 16;
    static constexpr int standardHeight = 260;

    QuickAddPanelView(AppModel* model, std::function<void()> onClose, QWidget* parent = nullptr);

    // The clear margin around the card: `margin` where the desktop composites, else 0.
    int clearMargin() const { return m_margin; }

    // "Running: <project>" for the running entry's project.
    static QString runningText(const QString& projectName);

    PanelCard* card() const { return m_card; }
    QuickAddView* quickAdd() const { return m_quickAdd; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void fitToCard();

    QPointer<AppModel> m_model;
    int m_margin;
    PanelCard* m_card;
    QuickAddView* m_quickAdd;
    SectionSlot* m_banner;
    QWidget* m_dot;
    ThemedText* m_running;
    ThemedText* m_hint;
};

} // namespace quillmoor
