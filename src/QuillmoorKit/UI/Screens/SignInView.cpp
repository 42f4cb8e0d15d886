/*
 * Shows the signed-out and signing-in screen and forwards its two buttons to the model's signIn()
 * and cancelSignIn(). The static content() maps a phase and an error to the button title, its
 * enabled state and Cancel's visibility; apply() puts that on the widgets, and refresh() reruns
 * both, plus promise(), whenever the model reports a phase, error or shortcut change. The product
 * mark is not a widget: a spacer keeps room for it and paintEvent() draws it there. focusSoon()
 * runs after each show and focus request and moves the keyboard to the first usable button.
 */
#include "UI/Screens/SignInView.h"

#include "Core/KitBundleToken.h"
#include "Core/Shortcuts.h"
#include "Net/OAuthConfig.h"
#include "UI/Kit/BrandImages.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/PrimaryButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Theme/Typo.h"

#include <QPainter>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmoor {

namespace {

// A text on as many lines as it needs, each centred.
ThemedText* centredText(const QString& text, const QFont& font, ThemedText::Role role, QWidget* parent)
{
    auto* label = new ThemedText(text, font, role, 0, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

SignInView::SignInView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_mark(new QSpacerItem(markSide, markSide, QSizePolicy::Expanding, QSizePolicy::Fixed))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(16);

    // Given more height than it needs, the content stays together in the middle.
    stack->addStretch(1);
    // The mark is painted by this view into the room the spacer keeps, so that it is no element
    // of the accessibility tree.
    stack->addSpacerItem(m_mark);
    // A box layout puts no spacing next to a spacer item: the gap under the mark is its own.
    stack->addSpacing(stack->spacing());

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(centredText(KitBundleToken::text("Quillmoor", "The sign-in view's title: the app's name."),
        Typo::system(17, QFont::Bold), &Palette::text, this));
    // Left empty here; refresh() fills it through promise().
    m_promise = centredText(QString(), Typo::body(), &Palette::mutedStrong, this);
    m_promise->setObjectName(QStringLiteral("promiseLabel"));
    heading->addWidget(m_promise);
    stack->addLayout(heading);

    m_primary = new PrimaryButton(QString(), this);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    stack->addWidget(m_primary);

    m_cancel = new TextButton(KitBundleToken::text("Cancel"), Typo::bodyStrong(), &Palette::ink, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    stack->addWidget(m_cancel, 0, Qt::AlignHCenter);

    m_error = centredText(QString(), Typo::weighted(Typo::detail(), QFont::Medium), &Palette::seal, this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    stack->addWidget(m_error);

    // The footnote is filled once: it depends on no model state.
    stack->addWidget(
        centredText(KitBundleToken::fill(
                        KitBundleToken::text("You sign in on Quillmoor's page, choose your account, then allow « %@ ».",
                            "The sign-in view's footnote, with the app's name as the service's consent page shows it "
                            "(Quillmoor for Mac)."),
                        { OAuthConfig::registeredClientName }),
            Typo::caption(), &Palette::muted, this));
    stack->addStretch(1);

    // The guarded pointer turns clicks after the model is gone into no-ops.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->signIn();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->cancelSignIn();
    });
    if (m_model) {
        connect(m_model, &AppModel::phaseChanged, this, &SignInView::refresh);
        connect(m_model, &AppModel::signInErrorChanged, this, &SignInView::refresh);
        connect(m_model, &AppModel::hotKeyAvailableChanged, this, &SignInView::refresh);
        connect(m_model, &AppModel::focusRequestChanged, this, &SignInView::focusSoon);
    }
    // Sets the button title, Cancel and the promise before the view is first shown.
    refresh();
}

SignInView::Content SignInView::content(AppModel::Phase phase, const std::optional<QString>& signInError)
{
    Content content;
    const bool signingIn = phase == AppModel::Phase::SigningIn;
    content.primaryTitle
        = signingIn ? KitBundleToken::text("Finish in your browser…") : KitBundleToken::text("Sign in to Quillmoor");
    // The same phase value both disables the button and shows Cancel, so one of them can always
    // take the focus.
    content.primaryEnabled = !signingIn;
    content.showsCancel = signingIn;
    // Passed through in every phase, so an error stays visible while a new sign-in runs until the
    // model clears it.
    content.error = signInError;
    return content;
}

QString SignInView::promise(bool hotKeyAvailable)
{
    if (!hotKeyAvailable)
        return KitBundleToken::text("Your timer in the system tray, and quick add in one sentence.",
            "The sign-in view's promise where the desktop gives the app no global shortcut.");
    return KitBundleToken::fill(
        KitBundleToken::text("Your timer in the system tray, and quick add from anywhere with %@.",
            "The sign-in view's promise; the quick add shortcut's keys follow (Ctrl+Alt+Space)."),
        { KeyCap::shortcutText(Shortcuts::quickAdd) });
}

QRect SignInView::markRect() const
{
    const QRect room = m_mark->geometry();
    // Centred horizontally at the top of the spacer's room: a room 300 wide starting at x 10 gives
    // a mark at x 10 + (300 − 44) / 2 = 138, 44 square.
    return { room.left() + (room.width() - markSide) / 2, room.top(), markSide, markSide };
}

void SignInView::paintEvent(QPaintEvent*)
{
    const QIcon& mark = BrandImages::brandMark();
    // Without an image the spacer's room stays empty; the layout does not change.
    if (mark.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect target = markRect();
    // The largest copy, scaled smoothly into the frame, stays sharp at any pixel density.
    const QPixmap pixmap = mark.pixmap(target.size(), devicePixelRatioF());
    painter.drawPixmap(QRectF(target), pixmap, QRectF(pixmap.rect()));
}

void SignInView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusSoon();
}

void SignInView::apply(const Content& content)
{
    m_primary->setText(content.primaryTitle);
    // Cancel comes before the sign-in button turns off, so that the focus it holds moves there.
    if (content.showsCancel)
        m_cancel->setVisible(true);
    m_primary->setEnabled(content.primaryEnabled);
    // Hides Cancel when the phase leaves SigningIn; the earlier line only ever shows it.
    m_cancel->setVisible(content.showsCancel);
    // The title's length differs between phases, so the layout must ask for the button's size
    // again.
    m_primary->updateGeometry();
    m_error->setTextIfAny(content.error);
}

void SignInView::focusSoon()
{
    // Waits one turn of the event loop so the window has finished placing and showing the view; a
    // view hidden by then is left alone.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        if (m_primary->isEnabled())
            m_primary->setFocus(Qt::OtherFocusReason);
        else if (m_cancel->isVisible())
            m_cancel->setFocus(Qt::OtherFocusReason);
    });
}

void SignInView::refresh()
{
    if (!m_model)
        return;
    apply(content(m_model->phase(), m_model->signInError()));
    // Reset on every refresh, so a change in the shortcut's availability switches the line at
    // once.
    m_promise->setText(promise(m_model->hotKeyAvailable()));
}

} // namespace quillmoor
