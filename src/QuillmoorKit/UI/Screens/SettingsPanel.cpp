/*
 * Builds the panel's labels and buttons once, then keeps them current through refresh(), which
 * runs on each model signal the follower watches and on the first sign-out click. refresh()
 * gathers the model's state into Facts, turns them into Content with the static content() and
 * copies that onto the widgets. content(), hotKeyNotice() and clickArms() read only their
 * arguments, so what is shown follows from those values alone. The armed state lives in
 * m_confirmSignOut, set by signOutClicked() and read by refresh(). Each method that reads the
 * model first checks the guarded pointer, so a panel whose model is gone leaves its widgets as
 * they are.
 */
#include "UI/Screens/SettingsPanel.h"

#include "Core/KitBundleToken.h"
#include "Core/Shortcuts.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/ModelFollower.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"
#include "UI/Theme/Windowing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmoor {

SettingsPanel::SettingsPanel(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_quitAction([] { QCoreApplication::quit(); })
{
    auto* stack = new QVBoxLayout(this);
    // The margins equal the constant inset, so the content keeps clear of the rounded background
    // and border drawn in paintEvent().
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(8);

    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    m_name = new ThemedText(QString(), Typo::bodyStrong(), &Palette::text, 0, this);
    m_account = new ThemedText(QString(), Typo::detail(), &Palette::muted, 1, this);
    m_email = new ThemedText(QString(), Typo::detail(), &Palette::muted, 0, this);
    who->addWidget(m_name);
    who->addWidget(m_account);
    who->addWidget(m_email);
    stack->addLayout(who);

    m_writePermission = new ThemedText(QString(), Typo::detail(), &Palette::mutedStrong, 0, this);
    stack->addWidget(m_writePermission);

    auto* shortcut = new QHBoxLayout;
    // Beside a wide key cap ("Strg+Alt+Leertaste") it wraps rather than being cut.
    auto* shortcutLabel = new ThemedText(
        KitBundleToken::text("Quick add from anywhere"), Typo::detail(), &Palette::mutedStrong, 0, this);
    shortcutLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The stretch factor 1 gives the label all the width the key cap does not need.
    shortcut->addWidget(shortcutLabel, 1);
    m_keyCap = new KeyCap(KeyCap::shortcutText(Shortcuts::quickAdd), this);
    shortcut->addWidget(m_keyCap);
    stack->addLayout(shortcut);

    m_hotKeyNotice = new ThemedText(QString(), Typo::caption(), &Palette::seal, 0, this);
    stack->addWidget(m_hotKeyNotice);

    m_warning = new ThemedText(QString(), Typo::caption(), &Palette::seal, 0, this);
    stack->addWidget(m_warning);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_signOut = new SecondaryButton(KitBundleToken::text("Sign out"), this);
    m_quit = new SecondaryButton(KitBundleToken::text("Quit"), this);
    m_quit->setAccessibleName(KitBundleToken::text("Quit Quillmoor"));
    buttons->addWidget(m_signOut);
    buttons->addWidget(m_quit);
    stack->addLayout(buttons);

    connect(m_signOut, &QAbstractButton::clicked, this, &SettingsPanel::signOutClicked);
    // A default-constructed action is empty, and then the click does nothing.
    connect(m_quit, &QAbstractButton::clicked, this, [this] {
        // The action may end everything, this panel included: run a copy.
        const auto quit = m_quitAction;
        if (quit)
            quit();
    });
    // Without a model nothing is followed; refresh() below returns at once and the labels keep
    // their empty texts.
    if (m_model) {
        auto* follower = new ModelFollower(this, [this] { refresh(); });
        follower->follow(m_model.data(), &AppModel::profileChanged, &AppModel::accountChanged,
            &AppModel::canWriteChanged, &AppModel::hotKeyAvailableChanged, &AppModel::outboxChanged);
    }
    // Fills the widgets from the model's current state; later changes reach refresh() through the
    // follower.
    refresh();
}

void SettingsPanel::setQuitAction(std::function<void()> quit)
{
    m_quitAction = std::move(quit);
}

SettingsPanel::Content SettingsPanel::content(const Facts& facts)
{
    Content content;
    if (facts.profile) {
        const Profile& profile = *facts.profile;
        const QString name = profile.name();
        // A profile whose name is empty shows its email as the name, and the email again on its
        // own line.
        content.name = name.isEmpty() ? profile.email : name;
        if (facts.account)
            content.account = facts.account->name;
        content.email = profile.email;
    }
    content.writePermission = facts.canWrite ? KitBundleToken::text("This computer can log time and run timers.")
                                             : KitBundleToken::text("Read-only: « Allow changes » was unticked.");
    content.showsKeyCap = facts.hotKeyAvailable;
    content.hotKeyNotice = facts.hotKeyNotice;
    // Both are needed. If the queue empties after the first click, the warning goes and the title
    // returns to "Sign out" while the flag stays set; the next click then signs out directly,
    // since clickArms(0, true) is false.
    const bool armed = facts.confirmSignOut && facts.waiting > 0;
    if (armed) {
        content.signOutWarning = KitBundleToken::plural(
            "%lld changes haven't reached Quillmoor yet. Signing out now discards them.", nullptr, facts.waiting);
    }
    content.signOutTitle = armed ? KitBundleToken::text("Sign out anyway") : KitBundleToken::text("Sign out");
    return content;
}

std::optional<QString> SettingsPanel::hotKeyNotice(bool hotKeyAvailable, const QString& platformName)
{
    // No notice while the shortcut works; content() then shows the key cap instead.
    if (hotKeyAvailable)
        return std::nullopt;
    // Any other name, the empty one included, gets the desktop-session notice.
    if (platformName == u"xcb")
        return KitBundleToken::fill(
            KitBundleToken::text("Another app already uses %@. Quick add stays in this window.",
                "Settings: the quick add shortcut is taken; the shortcut's keys follow (Ctrl+Alt+Space)."),
            { KeyCap::shortcutText(Shortcuts::quickAdd) });
    return KitBundleToken::text(
        "This desktop session doesn't give apps global shortcuts. To open quick add from anywhere, add a shortcut for "
        "the command quillmoor --quick-add in your desktop's keyboard settings.",
        "Settings: the quick add shortcut can't work because the desktop session (Wayland) offers no global shortcuts "
        "to apps; the user can bind the command in the desktop's own keyboard settings instead.");
}

bool SettingsPanel::clickArms(qsizetype waiting, bool confirmSignOut)
{
    // With 3 changes waiting: the first click (unarmed) gives true and only arms; the second
    // (armed) gives false and signs out. With 0 waiting it is false at once.
    return waiting > 0 && !confirmSignOut;
}

void SettingsPanel::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The border is stroked inside the same bounds, 0.5 wide, so none of it is clipped at the
    // widget's edge.
    RoundedShape::fill(painter, bounds, cornerRadius, palette.surface);
    RoundedShape::strokeInside(painter, bounds, cornerRadius, palette.line, 0.5);
}

void SettingsPanel::signOutClicked()
{
    if (!m_model)
        return;
    if (clickArms(m_model->outbox().size(), m_confirmSignOut)) {
        // Arming only changes what is shown: refresh() brings the warning and the "Sign out
        // anyway" title, and nothing is sent to the model.
        m_confirmSignOut = true;
        refresh();
        return;
    }
    m_model->signOut();
}

void SettingsPanel::refresh()
{
    if (!m_model)
        return;
    Facts facts;
    facts.profile = m_model->profile();
    facts.account = m_model->account();
    facts.canWrite = m_model->canWrite();
    facts.hotKeyAvailable = m_model->hotKeyAvailable();
    // Only where the X server sees the user's input was the X grab tried: under XWayland the
    // platform is X11's, but the session gives apps no shortcut.
    facts.hotKeyNotice = hotKeyNotice(
        m_model->hotKeyAvailable(), Windowing::xServerSeesInput() ? QGuiApplication::platformName() : QString());
    facts.waiting = m_model->outbox().size();
    facts.confirmSignOut = m_confirmSignOut;
    const Content shown = content(facts);

    m_name->setTextIfAny(shown.name);
    // Turns an empty account or email into no value, so those lines are passed nothing rather than
    // an empty text.
    const auto lineIfAny = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    m_account->setTextIfAny(lineIfAny(shown.account));
    m_email->setTextIfAny(lineIfAny(shown.email));
    m_writePermission->setText(shown.writePermission);
    m_keyCap->setVisible(shown.showsKeyCap);
    m_hotKeyNotice->setTextIfAny(shown.hotKeyNotice);
    m_warning->setTextIfAny(shown.signOutWarning);
    m_signOut->setText(shown.signOutTitle);
    // The title can change between "Sign out" and "Sign out anyway", so the layout is told to ask
    // for the button's size again.
    m_signOut->updateGeometry();
}

} // namespace quillmoor
