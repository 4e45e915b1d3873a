/*
 * Names the application, shows the main window and returns the event loop's exit code.
 */
#include "app/mainwindow.h"
#include "app/termination.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    // Before the application object: the settings location depends on the name.
    QCoreApplication::setApplicationName(QStringLiteral("vorun-converter"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORUN_VERSION));
    QApplication app(argc, argv);
    vorun::installTerminationCleanup();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    int code;
    {
        // The inner scope destroys the window, whose destructor saves the settings, while the
        // application object still exists.
        MainWindow window;
        window.show();
        code = app.exec();
    }
    return code;
}
