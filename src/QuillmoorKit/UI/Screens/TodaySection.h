#pragma once

#include "Core/LocalEntry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quillmoor {

class AppModel;
class EntryRow;
class ModelFollower;
class ThemedText;
class Ticking;

// Today's entries under the timer card: a header with "Today" and the day's total (refreshed every
// 30 s while on screen, or shown once at AppDependencies::fixedNow), the five newest stopped
// entries of today and, while today holds fewer than three, as many entries of earlier days under
// "Earlier" as make up three. Every entry the service refused a change of is listed as well, however
// old (under "Earlier" when it is not of today): its row says why and offers to remove it. With
// nothing today and no timer running it says "Nothing tracked yet today.". The running entry is
// never listed: the timer card above shows it.
//
// Embedding: the ready screen makes one with the model; it follows the model's entries by itself
// (rows are rebuilt at the end of a turn that changed the entries, or when it is shown after they
// changed while it was hidden; their buttons call the model).
class TodaySection : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype todayLimit = 5;
    static constexpr qsizetype shortDay = 3;

    // What the section lists for the model's values.
    struct Listing {
        QList<LocalEntry> today;
        QList<LocalEntry> earlier;
        bool showsEmptyText = false;

        bool operator==(const Listing&) const = default;
    };
    // `refusedElsewhere`: the stopped entries of other days that carry an error, newest first.
    static Listing listing(const QList<LocalEntry>& todayEntries, const QList<LocalEntry>& recentEntries,
        const QList<LocalEntry>& refusedElsewhere, bool timerRunning);
    // The stopped entries of `entries` that carry an error and are not among `todayEntries`, newest first.
    static QList<LocalEntry> refusedElsewhere(const QList<LocalEntry>& entries, const QList<LocalEntry>& todayEntries);

    explicit TodaySection(AppModel* model, QWidget* parent = nullptr);
    ~TodaySection() override;

    const Listing& shown() const { return m_listing; }
    // The rows in the order shown: today's, then the earlier ones.
    QList<EntryRow*> rows() const;

private:
    void rebuild();
    void showRows(QVBoxLayout* layout, QList<EntryRow*>& rows, const QList<LocalEntry>& entries, bool showsDate);

    QPointer<AppModel> m_model;
    Listing m_listing;
    ThemedText* m_total;
    QWidget* m_empty;
    QWidget* m_earlierHeading;
    QVBoxLayout* m_todayRows;
    QVBoxLayout* m_earlierRows;
    QList<EntryRow*> m_today;
    QList<EntryRow*> m_earlier;
    Ticking* m_ticking;
    ModelFollower* m_follower;
};

} // namespace quillmoor
