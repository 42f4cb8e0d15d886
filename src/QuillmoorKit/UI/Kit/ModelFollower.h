#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;

namespace quillmoor {

// How a view follows the model: a change signal only marks the view behind, and the view is
// brought in line once, at the end of the event loop's turn, however many changes the turn made
// (one action or one server answer changes several fields, some more than once). A view that is
// not on screen does nothing until it is shown, and catches up as it is shown, before its first
// paint: the sync engine draining its queue behind a closed popover costs the views nothing.
//
// A view follows at most once a frame by itself: while the sync engine drains a long queue every
// answer is a turn of its own, and following each would lay the popover out again hundreds of
// times a second. A change within a frame of the last rebuild at the end of a turn waits for the
// rest of that frame, except for a moment after a key or a click: what the user did, and the turns
// that follow from it (its save, its request, a quick answer), show at the end of their turns.
// Catching up as a view is shown or before input is never put off.
//
// Made as a child of the view with the view's rebuild; the view connects the signals it reads
// with follow(), or calls changed() from handlers of its own that note what changed. Keys and
// clicks are let through to the application only once every view on screen has caught up, so that
// they act on what the model is now (Escape that cleared a field, then Escape that closes it).
class ModelFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frame { 16 };
    // How long after a key or a click every change is followed at the end of its turn.
    static constexpr std::chrono::milliseconds reaction { 100 };

    // Follows for `view`, which owns it.
    ModelFollower(QWidget* view, std::function<void()> rebuild);
    // Follows for an owner that is always on screen (the tray icon), which owns it.
    ModelFollower(QObject* owner, std::function<void()> rebuild);

    template <typename Source, typename... Changes> void follow(const Source* source, Changes... changes)
    {
        (connect(source, changes, this, &ModelFollower::changed), ...);
    }

    // Something the view shows changed: it rebuilds at the end of this turn when it is on screen,
    // otherwise when it is shown.
    void changed();
    // Rebuilds now when a change is waiting.
    void catchUp();
    bool isBehind() const { return m_behind; }

    // Every follower within `root` (itself and its descendants) catches up, on screen or not: a
    // window about to open measures its content as it will show. Without a root, every follower
    // on screen does.
    static void catchUpWithin(QObject* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModelFollower(QObject* owner, QWidget* view, std::function<void()> rebuild);
    bool onScreen() const;
    void endOfTurn();

    const bool m_hasView;
    QPointer<QWidget> m_view;
    std::function<void()> m_rebuild;
    bool m_behind = false;
    bool m_posted = false; // to the end of the turn, or to the end of the frame
    // The last rebuild at the end of a turn.
    QElapsedTimer m_followed;
    // In the list of followers that had a change, which keys and clicks look through.
    bool m_listed = false;
};

} // namespace quillmoor
