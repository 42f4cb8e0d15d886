#pragma once

#include "App/AppModel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QSpacerItem;

namespace quillmoor {

class PrimaryButton;
class TextButton;
class ThemedText;

// The popover's screen while nobody is signed in and while a sign-in runs in the browser: the
// product mark, the title and a one-line promise, the button that starts the sign-in (disabled
// and reading "Finish in your browser…" while the browser has it), Cancel while it runs, the last
// sign-in error and a footnote on what happens in the browser. The sign-in itself is the model's.
//
// Embedding: the popover makes one with the model when the phase is signed out or signing in and
// drops it for another screen; it keeps no state and follows the model's phase and sign-in error
// by itself. Each time it is shown or the popover opens again, the keyboard goes to the sign-in
// button (to Cancel while the browser has the sign-in), so that Return and Space sign in. It fills the width it is
// given (content centred) with 8 of inset at the top and the bottom; the popover gives the background and the side
// insets. The model must outlive it.
class SignInView : public QWidget {
    Q_OBJECT

public:
    static constexpr int markSide = 44;

    explicit SignInView(AppModel* model, QWidget* parent = nullptr);

    // What the screen shows for a phase and a sign-in error.
    struct Content {
        QString primaryTitle;
        bool primaryEnabled = true;
        bool showsCancel = false;
        std::optional<QString> error;

        bool operator==(const Content&) const = default;
    };
    static Content content(AppModel::Phase phase, const std::optional<QString>& signInError);
    // The line under the title: it names the quick-add shortcut only while the shortcut is registered.
    static QString promise(bool hotKeyAvailable);

    // Where the product mark is drawn.
    QRect markRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(const Content& content);
    void refresh();
    // Gives the sign-in button (or Cancel) the focus once the window has placed the view.
    void focusSoon();

    QPointer<AppModel> m_model;
    QSpacerItem* m_mark;
    PrimaryButton* m_primary;
    TextButton* m_cancel;
    ThemedText* m_promise;
    ThemedText* m_error;
};

} // namespace quillmoor
