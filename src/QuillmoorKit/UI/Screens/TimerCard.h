#pragma once

#include "Core/LocalEntry.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace quillmoor {

class AppModel;
class ClockText;
class ThemedText;
class Ticking;

// The running timer on the ready screen: on an `inkFill` card (radius 10, 12 of padding) the
// project name and the detail line across the card's width (two lines each at most), under them
// the live clock on the left and the stop button on the right, then the notes (two lines at most)
// when there are any. The clock ticks every second
// while the card is on screen (or shows AppDependencies::fixedNow once); the stop button calls
// the model's stopTimer().
//
// Embedding: the ready screen makes one with the model and `*model->running()` while a timer runs,
// and gives it each later value of model->running() with setEntry() (or makes a new card). Stopping
// removes the running entry while the click is being handled: remove the card with deleteLater(),
// never delete it from the model's change signals.
//
// A screen reader finds one group, "Timer running on <project>, <detail>", holding the texts, the
// clock ("Running for <time in words>") and the button "Stop the timer".
class TimerCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr qreal radius = 10;
    static constexpr int stopSide = 32;

    TimerCard(AppModel* model, const LocalEntry& entry, QWidget* parent = nullptr);
    ~TimerCard() override;

    const LocalEntry& entry() const { return m_entry; }
    void setEntry(const LocalEntry& entry);

    // The card's label for a screen reader.
    static QString accessibleLabel(const LocalEntry& entry);

    ClockText* clock() const { return m_clock; }
    QAbstractButton* stopButton() const { return m_stop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stop();

    QPointer<AppModel> m_model;
    LocalEntry m_entry;
    ThemedText* m_project;
    ThemedText* m_detail;
    ThemedText* m_notes;
    ClockText* m_clock;
    QAbstractButton* m_stop;
    Ticking* m_ticking;
};

} // namespace quillmoor
