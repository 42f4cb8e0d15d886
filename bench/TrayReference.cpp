// The floor beside the app's memory figures: the least a Qt Widgets program with a tray icon and
// one small window costs on this machine, started the way the app is.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap mark(22, 22);
    mark.fill(Qt::darkGreen);
    QSystemTrayIcon tray { QIcon(mark) };
    tray.setToolTip(QStringLiteral("0:00"));
    tray.show();

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Reference"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Start"), &window));
    window.resize(360, 480);
    window.show();
    return app.exec();
}
