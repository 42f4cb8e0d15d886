#pragma once

#include "App/Banner.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quillmoor {

class AppModel;
class TextButton;
class ThemedText;

// The one message line of the popover and the quick-add panel: the banner's text (already
// localized by the model), wrapped onto as many lines as it needs, in `seal` for an error, and an
// "Undo" button (also Control-Z) when the banner can undo an entry, on a rounded `alertTint` or
// `chip` background.
class BannerView : public QWidget {
    Q_OBJECT

public:
    BannerView(AppModel* model, Banner banner, QWidget* parent = nullptr);

    const Banner& banner() const { return m_banner; }
    // Shows another banner in place.
    void setBanner(const Banner& banner);

    // None when the banner has no entry to undo.
    TextButton* undoButton() const { return m_undo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AppModel> m_model;
    Banner m_banner;
    ThemedText* m_text;
    QVBoxLayout* m_textColumn;
    TextButton* m_undo = nullptr;
};

} // namespace quillmoor
