// windowrun RECORDING csv|xlsx: converts one recording through the main
// window's driver, as pressing Start does, offscreen and with the options of
// a first start; exits with the window's error code. The fault tests run it
// as a process of its own so that they can kill it mid-run.

#include "app/mainwindow.h"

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
    if (argc != 3)
        return 100;
    MainWindow w;
    w.findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(QFile::decodeName(argv[1]));
    const bool xlsx = qstrcmp(argv[2], "xlsx") == 0;
    w.findChild<QRadioButton *>(QLatin1String(xlsx ? "radioButtonXlsx" : "radioButtonCsv"))->setChecked(true);
    w.on_start();
    return w.errorCode;
}
