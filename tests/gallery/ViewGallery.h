#pragma once

#include "App/AppModel.h"
#include "App/RecordingNotifier.h"
#include "Core/AppLanguage.h"
#include "UI/ColorScheme.h"
#include "support/ModelServices.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillmoor::test {

// One view in one state, on stand-in services: what a state builds and what is rendered.
struct GalleryScene {
    GalleryScene() = default;
    GalleryScene(const GalleryScene&) = delete;
    GalleryScene& operator=(const GalleryScene&) = delete;
    // The view goes before the model it shows; the interface language is the one before.
    ~GalleryScene()
    {
        view.reset();
        if (languageBefore)
            AppLanguage::setCode(*languageBefore);
    }

    // Shows this scene in another interface language.
    void speak(const QString& code)
    {
        if (!languageBefore)
            languageBefore = AppLanguage::code();
        AppLanguage::setCode(code);
    }

    ColorScheme::Scheme scheme = ColorScheme::Scheme::Light;
    ModelServices services;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> view;
    std::optional<QString> languageBefore;
};

// A named state of a view, as the views' descriptions name them: `build` makes the model and the
// view in `scene` (the scene's view is null until it does).
struct GalleryState {
    QString name;
    std::function<void(GalleryScene& scene)> build;
};

// Every view state worth looking at, for the gallery program (still images in light and dark) and
// for the layout checks. Views are drawn in snapshot mode, so nothing is half-way through an
// animation; the test clock stands still, so clocks and totals are stable.
class ViewGallery {
public:
    static QList<GalleryState> states();

    // Builds the state with the given colour scheme, laid out and shown (offscreen).
    static std::unique_ptr<GalleryScene> make(const GalleryState& state, ColorScheme::Scheme scheme);

    // The scene's view as drawn, at its own size.
    static QImage render(GalleryScene& scene);
};

} // namespace quillmoor::test
