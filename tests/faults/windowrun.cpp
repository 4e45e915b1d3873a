// windowrun RECORDING csv|xlsx|mat|h5: converts one recording through the
// main window's driver, as pressing Start does, offscreen and with the
// options of a first start and the program's own signal handling; exits with
// the window's error code. The fault tests run it
// as a process of its own so that they can kill it mid-run.

#include "app/mainwindow.h"
#include "app/termination.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vorun-converter"));
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    vorun::installTerminationCleanup();
    if (argc != 3)
        return 100;
    MainWindow w;
    w.findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(QFile::decodeName(argv[1]));
    const QByteArray format = argv[2];
    const char *button = format == "xlsx" ? "radioButtonXlsx"
                         : format == "mat" ? "radioButtonMat"
                         : format == "h5"  ? "radioButtonH5"
                                           : "radioButtonCsv";
    w.findChild<QRadioButton *>(QLatin1String(button))->setChecked(true);
    w.on_start();
    return w.errorCode;
}
