#pragma once

#include <QWidget>

namespace quillmoor {

// The card a floating panel's view draws inside its clear margin: a rounded rectangle in the
// `popover` colour, optionally outlined with a `line` hairline, casting a soft black shadow (the
// panels themselves draw no shadow). Its layout is the caller's. A shadow radius of 0 draws none.
class PanelCard : public QWidget {
    Q_OBJECT

public:
    struct Look {
        qreal radius = 14;
        bool outlined = false;
        qreal shadowRadius = 14;
        qreal shadowOffset = 6; // downwards
    };

    static constexpr qreal shadowOpacity = 0.25;

    // The card of a panel that fills its window edge to edge, for a desktop that cannot show a
    // clear margin: square corners, no shadow.
    static constexpr Look flat(bool outlined) { return { 0, outlined, 0, 0 }; }

    explicit PanelCard(const Look& look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace quillmoor
