#pragma once

#include "App/AppModel.h"
#include "Core/AccountInfo.h"
#include "Core/Profile.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmoor {

class KeyCap;
class SecondaryButton;
class ThemedText;

// The small panel at the bottom of the ready screen that the footer's gear button opens: who is
// signed in and to which account, whether this computer may change data, the global quick-add
// shortcut with a notice when it could not be had, signing out and quitting.
//
// Signing out takes two clicks while changes still wait to be sent: the first only arms it, shows
// how many changes signing out would discard and renames the button "Sign out anyway"; the second
// calls the model's signOut(). With nothing waiting one click signs out. Whether it is armed is
// this panel's own state: a new panel starts unarmed.
//
// Embedding: the ready screen makes a new one with the model each time the model's showSettings
// turns true and drops it when it turns false (the model closes it at sign-out). It draws its own
// rounded `surface` background with a hairline border and 12 of inset, and follows the model's
// profile, account, write permission, hot-key availability and queue by itself. The model must
// outlive it. Quit runs the quit action, by default QCoreApplication::quit().
class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int inset = 12;
    static constexpr qreal cornerRadius = 10;

    explicit SettingsPanel(AppModel* model, QWidget* parent = nullptr);

    // What Quit does: ask the application to end at once.
    void setQuitAction(std::function<void()> quit);

    bool confirmSignOut() const { return m_confirmSignOut; }

    // What the panel shows.
    struct Content {
        // The lines of who is signed in; absent without a profile. The account's name is cut to
        // one line; the address has a line of its own, wrapped rather than cut, so that it stays
        // whole beside an account of any length.
        std::optional<QString> name;
        QString account;
        QString email;
        QString writePermission;
        // The shortcut's key shows only while the shortcut is registered.
        bool showsKeyCap = true;
        std::optional<QString> hotKeyNotice;
        std::optional<QString> signOutWarning;
        QString signOutTitle;

        bool operator==(const Content&) const = default;
    };
    struct Facts {
        std::optional<Profile> profile;
        std::optional<AccountInfo> account;
        bool canWrite = true;
        bool hotKeyAvailable = true;
        std::optional<QString> hotKeyNotice;
        qsizetype waiting = 0; // operations in the queue
        bool confirmSignOut = false;
    };
    static Content content(const Facts& facts);

    // The notice under the shortcut when the shortcut could not be registered, on the windowing
    // platform `platformName` (Qt's name: "xcb" for X11). On X11 that means another client holds
    // the key; elsewhere (Wayland) the session gives no application a global shortcut.
    static std::optional<QString> hotKeyNotice(bool hotKeyAvailable, const QString& platformName);

    // Whether a click on the sign-out button only arms the second step (rather than signing out).
    static bool clickArms(qsizetype waiting, bool confirmSignOut);

    SecondaryButton* signOutButton() const { return m_signOut; }
    SecondaryButton* quitButton() const { return m_quit; }
    ThemedText* nameLabel() const { return m_name; }
    ThemedText* accountLabel() const { return m_account; }
    ThemedText* emailLabel() const { return m_email; }
    ThemedText* writePermissionLabel() const { return m_writePermission; }
    ThemedText* hotKeyNoticeLabel() const { return m_hotKeyNotice; }
    ThemedText* warningLabel() const { return m_warning; }
    KeyCap* keyCap() const { return m_keyCap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void signOutClicked();
    void refresh();

    QPointer<AppModel> m_model;
    bool m_confirmSignOut = false;
    std::function<void()> m_quitAction;
    ThemedText* m_name;
    ThemedText* m_account;
    ThemedText* m_email;
    ThemedText* m_writePermission;
    KeyCap* m_keyCap;
    ThemedText* m_hotKeyNotice;
    ThemedText* m_warning;
    SecondaryButton* m_signOut;
    SecondaryButton* m_quit;
};

} // namespace quillmoor
