#pragma once

#include <QAction>
#include <QString>

#include <functional>

namespace quillmoor {

// A menu entry that runs its own stored action when chosen, so a menu built for one showing needs
// no receiver object of its own. It starts with no keyboard equivalent.
class ClosureMenuItem : public QAction {
    Q_OBJECT

public:
    ClosureMenuItem(const QString& title, std::function<void()> run, QObject* parent = nullptr);

    // Runs the stored action; choosing the entry calls it.
    void fire();

    const std::function<void()> run;
};

} // namespace quillmoor
