#include "UI/ModelFollower.h"

#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QWidget>

namespace quillmoor {

ModelFollower::ModelFollower(QObject* owner, QWidget* view, std::function<void()> rebuild)
    : QObject(owner)
    , m_hasView(view != nullptr)
    , m_view(view)
    , m_rebuild(std::move(rebuild))
{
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
    if (onScreen())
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
    QList<QPointer<ModelFollower>> followers;
    if (auto* own = qobject_cast<ModelFollower*>(root))
        followers.append(own);
    for (ModelFollower* follower : root->findChildren<ModelFollower*>())
        followers.append(follower);
    // A rebuild may remove views, and their followers with them.
    for (const QPointer<ModelFollower>& follower : std::as_const(followers)) {
        if (follower)
            follower->catchUp();
    }
}

bool ModelFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        catchUp();
    return QObject::eventFilter(watched, event);
}

} // namespace quillmoor
