#pragma once

#include "Core/LocalEntry.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace quillmoor {

class AppModel;
class ThemedText;

// One stopped entry in today's list: the project name, the detail line (with the entry's short
// date after " · " when `showsDate`) and, when the server refused a change, the error in `seal`;
// then the logged hours and minutes and one button. An entry with an error offers "Remove", which
// discards it from this computer (model->discard); any other offers the play button, which starts
// it again (model->restart). A hairline lies along the row's top edge.
//
// Made by TodaySection; setEntry() shows a newer copy of the same entry. The buttons call the model
// with a copy of the entry, and the list is rebuilt while the click is handled: remove rows with
// deleteLater().
class EntryRow : public QWidget {
    Q_OBJECT

public:
    EntryRow(AppModel* model, const LocalEntry& entry, bool showsDate, QWidget* parent = nullptr);

    const LocalEntry& entry() const { return m_entry; }
    bool showsDate() const { return m_showsDate; }
    void setEntry(const LocalEntry& entry);

    // The second line: the client and task, then " · " and the short date when `showsDate`.
    static QString detailText(const LocalEntry& entry, bool showsDate);
    // " · " and the short date: the end of the second line that is never cut.
    static QString dateEnd(const LocalEntry& entry);
    // What a screen reader says for the row as a whole.
    static QString accessibleLabel(const LocalEntry& entry, bool showsDate);

    QAbstractButton* restartButton() const { return m_restart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts m_entry into the texts and buttons.
    void showEntry();
    void restart();
    void remove();

    QPointer<AppModel> m_model;
    LocalEntry m_entry;
    bool m_showsDate;
    ThemedText* m_project;
    ThemedText* m_detail;
    ThemedText* m_error;
    ThemedText* m_duration;
    QAbstractButton* m_restart;
    QAbstractButton* m_remove;
};

} // namespace quillmoor
