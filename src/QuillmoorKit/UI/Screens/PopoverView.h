#pragma once

#include "App/AppModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmoor {

// The content of the window that opens from the tray icon: one screen chosen by the model's
// phase (a waiting line while loading, the sign-in screen while signed out or signing in, the
// ready screen when signed in), inset by 16 on every side in a width of exactly 320 on the
// `popover` colour. Each time it is shown it tells the model (appeared()), which puts the keyboard
// focus back into the quick-add field and refreshes. Ctrl+Q quits the application from every
// screen, signed out too, as the Quit of the tray's menu and of the settings does.
class PopoverView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 320;
    static constexpr int inset = 16;
    // The least height of the loading screen's line.
    static constexpr int loadingHeight = 120;

    explicit PopoverView(AppModel* model, QWidget* parent = nullptr);

    // What Ctrl+Q runs; the application's quit unless a test says otherwise.
    void setQuitAction(std::function<void()> quit);

    // The most the view may be high, inset included (a small screen): the ready screen scrolls
    // what lies below the quick-add field instead of growing past it. None: no limit.
    void setHeightLimit(std::optional<int> limit);

    // The screen shown now, and the phase it was made for.
    QWidget* screen() const { return m_screen; }
    AppModel::Phase screenPhase() const { return m_screenPhase; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPhase();

    void applyHeightLimit();

    QPointer<AppModel> m_model;
    std::function<void()> m_quitAction;
    std::optional<int> m_heightLimit;
    QWidget* m_screen = nullptr;
    AppModel::Phase m_screenPhase = AppModel::Phase::Loading;
};

} // namespace quillmoor
