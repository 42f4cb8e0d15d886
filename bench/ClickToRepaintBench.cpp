// From a click or a keystroke in the open popover to the end of the window's first repaint after
// it, on the large account (300 projects of 8 tasks, 2,000 or 8,000 entries) beside the demo
// account, in the same run: the program's own objects, the fake service as a program of its own.
//
// - start: the play button of today's newest entry (the timer runs, its card comes in);
// - stop: the timer card's stop button;
// - letter: the first letter of the notes after "2h design " in the quick-add field (the chips
//   and, on the large account, the candidates follow).
//
// The time runs from just before the event is sent to the end of the event loop's pass in which
// the window repainted with every view in line with the model: the action, the model's save, the
// views' rebuild, layout and painting. The start of the first repaint after the event (which may
// show only the pressed button or the typed letter) is given apart. The state between two samples
// is set back untimed. Run under a display (xvfb-run -a); under callgrind with --collect-atstart=no
// only the timed spans are counted.
#include "ProgramHarness.h"

#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "AppDelegate.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/SectionSlot.h"
#include "UI/Screens/EntryRow.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Screens/TodaySection.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

// Under `valgrind --tool=callgrind --collect-atstart=no`, the instructions of the timed spans only.
void collect()
{
#if __has_include(<valgrind/callgrind.h>)
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

enum class Account { Demo = 0, Large = 1, Larger = 2 };
enum class Action { Start = 0, Stop = 1, Letter = 2 };

const QString typed = QStringLiteral("2h design ");

// Notes the repaints of one window: the first after a mark, and the first after the event was
// handled that shows every view in line with the model (none waits to follow a change).
class RepaintWatch final : public QObject {
public:
    explicit RepaintWatch(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }

    void mark()
    {
        first.reset();
        followed.reset();
        m_acted = false;
    }
    // The event has been handled: the repaints from now on may show its outcome.
    void acted() { m_acted = true; }

    std::optional<qint64> first;
    std::optional<qint64> followed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            const qint64 now = nowNs();
            if (!first)
                first = now;
            const QList<ModelFollower*> followers = m_window->findChildren<ModelFollower*>();
            if (m_acted && !followed
                && std::none_of(followers.cbegin(), followers.cend(), [](ModelFollower* f) { return f->isBehind(); }))
                followed = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    bool m_acted = false;
};

// The program launched on the account with its popover open, once everything has settled.
struct OpenProgram {
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<AppDelegate> program;

    bool launch(Account account, Disk disk)
    {
        QStringList options;
        if (account != Account::Demo)
            options.append(QStringLiteral("--large"));
        if (account == Account::Larger)
            options += QStringList { QStringLiteral("--entries"), QStringLiteral("8000") };
        service = std::make_unique<ServiceProcess>(options);
        folder = stateFolder(disk);
        if (!service->isRunning() || !folder->isValid())
            return false;
        const QString path = folder->filePath(QStringLiteral("state.json"));
        program = launchProgram(
            programDependencies(service->baseUrl(), programTransport(), std::make_shared<FileStateStore>(path)));
        AppModel& model = program->model();
        if (!runUntil([&] { return model.phase() == AppModel::Phase::Ready && !model.catalog().projects.isEmpty(); },
                std::chrono::seconds(60)))
            return false;
        program->openPopover();
        settle();
        return today() != nullptr;
    }

    AppModel& model() const { return program->model(); }
    ReadyView* screen() const { return qobject_cast<ReadyView*>(program->popover()->view()->screen()); }
    TodaySection* today() const
    {
        ReadyView* ready = screen();
        return ready ? qobject_cast<TodaySection*>(ready->todaySlot()->view()) : nullptr;
    }
    TimerCard* card() const
    {
        ReadyView* ready = screen();
        return ready ? qobject_cast<TimerCard*>(ready->timerSlot()->view()) : nullptr;
    }
    QLineEdit* field() const { return screen()->quickAdd()->field()->lineEdit(); }

    // The queue sent, the animations over.
    void settle() const
    {
        runUntil([&] { return model().outbox().isEmpty() && model().syncStatus() == SyncStatus::Idle; },
            std::chrono::seconds(30));
        runUntilQuiet(std::chrono::milliseconds(700));
    }
};

// Sets the state a sample starts from; false when it cannot be had.
bool prepare(OpenProgram& open, Action action)
{
    AppModel& model = open.model();
    switch (action) {
    case Action::Start:
        model.stopTimer();
        model.setQuickAddText(QString());
        break;
    case Action::Stop: {
        const QList<LocalEntry> today = model.todayEntries(1);
        if (!model.running() && !today.isEmpty())
            model.restart(today.constFirst());
        break;
    }
    case Action::Letter:
        model.stopTimer();
        model.setQuickAddText(typed);
        break;
    }
    open.settle();
    if (action == Action::Letter) {
        open.field()->setFocus();
        open.field()->setCursorPosition(int(typed.size()));
    }
    switch (action) {
    case Action::Start:
        return open.today() && !open.today()->rows().isEmpty();
    case Action::Stop:
        return open.card() != nullptr;
    case Action::Letter:
        return open.field()->text() == typed;
    }
    return false;
}

void act(OpenProgram& open, Action action)
{
    switch (action) {
    case Action::Start:
        QTest::mouseClick(open.today()->rows().constFirst()->restartButton(), Qt::LeftButton);
        return;
    case Action::Stop:
        QTest::mouseClick(open.card()->stopButton(), Qt::LeftButton);
        return;
    case Action::Letter:
        QTest::keyClick(open.field(), Qt::Key_W);
        return;
    }
}

void BM_ClickToRepaint(benchmark::State& bench)
{
    const auto account = Account(bench.range(0));
    const auto action = Action(bench.range(1));
    const auto disk = Disk(bench.range(2));
    OpenProgram open;
    if (!open.launch(account, disk)) {
        bench.SkipWithError("the program did not open on the account");
        return;
    }
    RepaintWatch watch(open.program->popover()->window());
    std::vector<double> followed;
    std::vector<double> first;
    for (auto _ : bench) {
        if (!prepare(open, action)) {
            bench.SkipWithError("the sample's starting state could not be had");
            return;
        }
        watch.mark();
        collect();
        const qint64 start = nowNs();
        act(open, action);
        watch.acted();
        // The repaint itself ends the pass that holds it.
        while (!watch.followed && nowNs() - start < 5'000'000'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 end = nowNs();
        collect();
        if (!watch.followed) {
            bench.SkipWithError("the window did not repaint");
            return;
        }
        bench.SetIterationTime(double(end - start) / 1e9);
        followed.push_back(double(end - start) / 1e6);
        first.push_back(double(*watch.first - start) / 1e6);
    }
    std::sort(followed.begin(), followed.end());
    std::sort(first.begin(), first.end());
    // To the end of the repaint that shows the action's outcome.
    bench.counters["median_ms"] = followed[followed.size() / 2];
    bench.counters["min_ms"] = followed.front();
    bench.counters["max_ms"] = followed.back();
    // To the start of the first repaint after the event (the pressed button, the typed letter).
    bench.counters["first_repaint_median_ms"] = first[first.size() / 2];
    bench.counters["entries"] = double(open.model().entries().size());
}

} // namespace

// account: 0 demo, 1 large, 2 large with 8,000 entries; action: 0 start, 1 stop, 2 letter;
// disk: 0 work, 1 memory.
BENCHMARK(BM_ClickToRepaint)
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames({ "account", "action", "disk" })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
