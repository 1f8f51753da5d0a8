// The yardstick for start-up time: a Qt Widgets program that shows one window
// and, like the program under DAVO_QUIT_WHEN_SHOWN, quits once it is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1280, 720);
    w.show();
    QTimer::singleShot(0, &w, [] { QCoreApplication::quit(); });
    return app.exec();
}
