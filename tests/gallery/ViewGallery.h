#pragma once

#include "App/AppModel.h"
#include "App/RecordingNotifier.h"
#include "Core/AppLanguage.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Theme/ColorScheme.h"
#include "fakeservice/FakeService.h"
#include "support/ModelServices.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillmoor::test {

// One view in one state, on stand-in services (or the fake service): what a state builds and what
// is rendered. A view is shown on its own (`view`), or as the popover in its window on a screen
// (`popover`, `screen`).
struct GalleryScene {
    GalleryScene() = default;
    GalleryScene(const GalleryScene&) = delete;
    GalleryScene& operator=(const GalleryScene&) = delete;
    // The views go before the model they show, the model before the service it talks to; the
    // interface language is the one before.
    ~GalleryScene()
    {
        view.reset();
        popover.reset();
        model.reset();
        service.reset();
        if (languageBefore)
            AppLanguage::setCode(*languageBefore);
    }

    // The widget rendered and checked: the view, or the popover's window.
    QWidget* shown() const;

    ColorScheme::Scheme scheme = ColorScheme::Scheme::Light;
    ModelServices services;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::unique_ptr<FakeService> service;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> view;
    std::unique_ptr<PopoverWindow> popover;
    // The area of the screen the popover opens in (the screen without its panels).
    std::optional<QRect> screen;
    std::optional<QString> languageBefore;
};

// A named state of a view, as the views' descriptions name them: `build` makes the model and the
// view in `scene` (nothing is shown until it does). Every state is drawn in its own interface
// language, English unless it names another, whatever the one before it used.
struct GalleryState {
    QString name;
    std::function<void(GalleryScene& scene)> build;
    QString language = QStringLiteral("en");
};

// Every view state worth looking at, for the gallery program (still images in light and dark) and
// for the layout checks. Views are drawn in snapshot mode, so nothing is half-way through an
// animation; the test clock stands still, so clocks and totals are stable.
class ViewGallery {
public:
    static QList<GalleryState> states();

    // Builds the state with the given colour scheme, in its language, laid out and shown (offscreen).
    static std::unique_ptr<GalleryScene> make(const GalleryState& state, ColorScheme::Scheme scheme);

    // The scene's view (or window) as drawn, at its own size.
    static QImage render(GalleryScene& scene);
};

} // namespace quillmoor::test
