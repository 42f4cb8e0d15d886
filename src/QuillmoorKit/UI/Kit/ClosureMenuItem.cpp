/*
 * Wires the action's triggered signal to fire, which calls the stored function only when one was
 * given.
 */
#include "UI/Kit/ClosureMenuItem.h"

namespace quillmoor {

ClosureMenuItem::ClosureMenuItem(const QString& title, std::function<void()> run, QObject* parent)
    : QAction(title, parent)
    , run(std::move(run))
{
    connect(this, &QAction::triggered, this, &ClosureMenuItem::fire);
}

void ClosureMenuItem::fire()
{
    if (run)
        run();
}

} // namespace quillmoor
