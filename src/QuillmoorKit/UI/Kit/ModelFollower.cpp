#include "UI/Kit/ModelFollower.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quillmoor {

namespace {

// Since the last key or click: for a moment after it, changes are followed at the end of their turn.
QElapsedTimer& sinceInput()
{
    static QElapsedTimer elapsed;
    return elapsed;
}

// The followers that have a change waiting.
QList<QPointer<ModelFollower>>& behind()
{
    static QList<QPointer<ModelFollower>> followers;
    return followers;
}

// Keys and clicks reach the views only once these show the model as it is: two keys handled in
// one turn (Escape that clears the quick-add field, then Escape that closes the panel) act on
// what the first one left, not on what the view showed before it.
class InputGate final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            sinceInput().start();
            if (!behind().isEmpty())
                ModelFollower::catchUpWithin(nullptr);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

void installInputGate()
{
    static QPointer<InputGate> gate;
    if (gate || !QCoreApplication::instance())
        return;
    gate = new InputGate(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gate);
}

} // namespace

ModelFollower::ModelFollower(QObject* owner, QWidget* view, std::function<void()> rebuild)
    : QObject(owner)
    , m_hasView(view != nullptr)
    , m_view(view)
    , m_rebuild(std::move(rebuild))
{
    installInputGate();
    if (view)
        view->installEventFilter(this);
}

ModelFollower::ModelFollower(QWidget* view, std::function<void()> rebuild)
    : ModelFollower(view, view, std::move(rebuild))
{
}

ModelFollower::ModelFollower(QObject* owner, std::function<void()> rebuild)
    : ModelFollower(owner, nullptr, std::move(rebuild))
{
}

bool ModelFollower::onScreen() const
{
    return !m_hasView || (m_view && m_view->isVisible());
}

void ModelFollower::changed()
{
    if (!m_listed) {
        behind().append(this);
        m_listed = true;
    }
    m_behind = true;
    if (m_posted || !onScreen())
        return;
    m_posted = true;
    // Posted: it runs once the work of this turn is done. The follower is the context, so it is
    // dropped with the view.
    QMetaObject::invokeMethod(this, &ModelFollower::endOfTurn, Qt::QueuedConnection);
}

void ModelFollower::endOfTurn()
{
    m_posted = false;
    // Hidden meanwhile: the show catches up.
    if (!onScreen() || !m_behind)
        return;
    const qint64 since = m_followed.isValid() ? m_followed.elapsed() : qint64(frame.count());
    const bool reacting = sinceInput().isValid() && sinceInput().elapsed() < reaction.count();
    if (since < frame.count() && !reacting) {
        m_posted = true;
        QTimer::singleShot(std::chrono::milliseconds(frame.count() - since), this, &ModelFollower::endOfTurn);
        return;
    }
    m_followed.start();
    catchUp();
}

void ModelFollower::catchUp()
{
    if (!m_behind)
        return;
    // Cleared first: a rebuild that changes the model again is followed again.
    m_behind = false;
    m_rebuild();
}

void ModelFollower::catchUpWithin(QObject* root)
{
    // A rebuild may remove views, and their followers with them, or change the model again.
    const QList<QPointer<ModelFollower>> listed = std::exchange(behind(), {});
    for (const QPointer<ModelFollower>& follower : listed) {
        if (!follower)
            continue;
        follower->m_listed = false;
        if (!follower->m_behind)
            continue;
        bool within = !root;
        for (const QObject* up = follower; up && !within; up = up->parent())
            within = up == root;
        // Out of `root`, or hidden (it catches up as it is shown): it waits on.
        if (!within || (!root && !follower->onScreen())) {
            behind().append(follower);
            follower->m_listed = true;
        } else {
            follower->catchUp();
        }
    }
}

bool ModelFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        catchUp();
    return QObject::eventFilter(watched, event);
}

} // namespace quillmoor
