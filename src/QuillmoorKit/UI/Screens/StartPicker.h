#pragma once

#include "Core/PairOption.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace quillmoor {

class AppModel;
class InputField;
class ModelFollower;
class ThemedText;

// Starting a timer by choosing a project and task: a header with "Start a timer" and "Cancel", a
// search field, the model's picker options (at most eight, best first) as rows, and a notes field.
// The selected row is the one current row: Up and Down in the search field move it; Tab goes from
// the search field to the list of rows as a whole, where Up and Down move it too and Space or
// Return start it (the selected row then shows the keyboard's ring); Return in either field starts
// it with the notes; a click starts the clicked row. Cancel, or Escape anywhere in the picker,
// closes it and forgets the query and the notes. Opening it puts the keyboard in the search field.
//
// The query and the notes live in the model (pickerQuery, pickerNotes): the fields show them and
// write the user's edits back; the options come from model->pickerOptions(), read again at the end
// of a turn that changed the query, the catalog or the entries. Only the selection and the fields'
// focus belong to the view, and a new search selects the first row again.
//
// Screen readers see the rows as the options of a named list: the selected one reads as selected,
// and as focused too while the list has the keyboard or once the arrow keys move the selection from
// the search field, so that each move is spoken.
//
// Embedding: the ready screen makes a new picker with the model each time model->showPicker()
// becomes true and removes it when it turns false. Both closing and starting turn it off while a
// key or click of the picker is being handled: remove the picker with deleteLater(). Escape is a
// shortcut of the whole window while the picker is in it (the Cancel button's), so the window
// should hold no other Escape shortcut meanwhile; fields with an Escape action of their own keep it.
class StartPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int searchHeight = 36;
    static constexpr int notesHeight = 32;

    explicit StartPicker(AppModel* model, QWidget* parent = nullptr);
    ~StartPicker() override;

    // The selected row's index; it may lie past the last row when the options shrank.
    int selection() const { return m_selection; }
    const QList<PairOption>& options() const { return m_options; }

    // Down: one row further, but not past the last (0 without rows). Up: one row back, not before the first.
    static int moveDown(int selection, qsizetype count);
    static int moveUp(int selection);
    // The line shown instead of rows.
    static QString emptyText(bool catalogHasProjects);
    // What a screen reader says for a row.
    static QString rowLabel(const PairOption& option);

    InputField* searchField() const;
    InputField* notesField() const;
    // The list of rows, the one stop of the keyboard among them.
    QWidget* list() const;
    QList<QAbstractButton*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Field;
    class List;
    class Row;

    void rebuild();
    void select(int selection);
    // Whether the selected row is where the keyboard is, for screen readers.
    bool selectionActive() const;
    void close();
    void startSelected();
    void start(const PairOption& option);

    QPointer<AppModel> m_model;
    QList<PairOption> m_options;
    int m_selection = 0;
    // The arrow keys have moved the selection since the last search: screen readers follow it.
    bool m_arrowed = false;
    QAbstractButton* m_cancel;
    Field* m_search;
    Field* m_notes;
    ThemedText* m_empty;
    QWidget* m_emptyBox;
    List* m_rowsBox;
    QList<Row*> m_rows;
    ModelFollower* m_follower = nullptr;
};

} // namespace quillmoor
