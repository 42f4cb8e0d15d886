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
// rest of that frame, unless a key or a click came since, whose outcome shows at the end of its
// turn. Catching up as a view is shown or before input is never put off.
//
// Made as a child of the view with the view's rebuild; the view connects the signals it reads
// with follow(), or calls changed() from handlers of its own that note what changed. Keys and
// clicks are let through to the application only once every view on screen has caught up, so that
// they act on what the model is now (Escape that cleared a field, then Escape that closes it).
class ModelFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frame { 16 };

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
    // The last rebuild at the end of a turn, and the count of keys and clicks then.
    QElapsedTimer m_followed;
    quint64 m_inputAtFollow = 0;
    // In the list of followers that had a change, which keys and clicks look through.
    bool m_listed = false;
};

} // namespace quillmoor
