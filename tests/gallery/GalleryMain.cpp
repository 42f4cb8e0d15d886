// Renders every view state offscreen to PNG files, in light and dark, for anyone reviewing the
// views: quillmoor-gallery OUTPUT_FOLDER
#include "UI/Theme/Compositing.h"
#include "UI/Theme/ReduceMotion.h"
#include "gallery/ViewGallery.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

using namespace quillmoor;
using namespace quillmoor::test;

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    // With it, no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Points the standard locations at test folders, so the models built here do not use the
    // user's real data folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly one argument is accepted. A usage error exits with 2, and a folder or file error
    // with 1.
    if (arguments.size() != 2) {
        err << "usage: quillmoor-gallery OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!QDir().mkpath(folder.path())) {
        err << "cannot make " << folder.path() << "\n";
        return 1;
    }
    Compositing::setOverride(true);
    int written = 0;
    for (const GalleryState& state : ViewGallery::states()) {
        // Every state is rendered twice, to "<state>-light.png" and "<state>-dark.png".
        for (const auto& [scheme, suffix] :
            { std::pair { ColorScheme::Scheme::Light, "light" }, std::pair { ColorScheme::Scheme::Dark, "dark" } }) {
            const auto scene = ViewGallery::make(state, scheme);
            const QString path = folder.filePath(state.name + u'-' + QLatin1String(suffix) + QStringLiteral(".png"));
            // The first failed write stops the run, so a partial folder always ends with an error
            // message.
            if (!ViewGallery::render(*scene).save(path)) {
                err << "cannot write " << path << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << written << " images in " << folder.path() << "\n";
    return 0;
}
