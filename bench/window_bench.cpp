// window_bench REC [RUNS=5] [VORUN_CONVERT=build/bin/vorun-convert]
// Times a CSV conversion through the window (startConversion with its
// progress dialog and event processing) against vorun-convert --quiet on the
// same recording and span (Duration -1), and prints the medians and their
// ratio. Runs offscreen unless a platform is chosen.
#include "app/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's diagnostic lines are not part of the measurement.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: window_bench REC [RUNS=5] [VORUN_CONVERT]\n");
        return 2;
    }
    const QString rec = QFileInfo(args.at(1)).absoluteFilePath();
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    const QString cli = args.size() > 3 ? args.at(3) : QStringLiteral("build/bin/vorun-convert");
    const QString cliOut = QFileInfo(rec).absolutePath() + QStringLiteral("/window-bench-cli");
    QDir().mkpath(cliOut);

    MainWindow window;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(rec);
    window.findChild<QRadioButton *>(QStringLiteral("radioButtonCsv"))->setChecked(true);
    window.findChild<QLineEdit *>(QStringLiteral("lineEditLength"))->setText(QStringLiteral("-1"));

    auto throughWindow = [&] {
        QString name = rec, label = QStringLiteral("Converting...");
        QElapsedTimer t;
        t.start();
        const bool ok = window.startConversion(name, label);
        const double s = t.nsecsElapsed() / 1e9;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ok) {
            std::fprintf(stderr, "window_bench: the window's conversion failed (code %d)\n", window.errorCode);
            std::exit(1);
        }
        return s;
    };
    auto throughCli = [&] {
        QElapsedTimer t;
        t.start();
        const int code = QProcess::execute(cli, {QStringLiteral("--quiet"), QStringLiteral("--output-dir"), cliOut, rec});
        const double s = t.nsecsElapsed() / 1e9;
        if (code != 0) {
            std::fprintf(stderr, "window_bench: %s failed (%d)\n", qPrintable(cli), code);
            std::exit(1);
        }
        return s;
    };

    throughWindow(); // warm up both, and check that they agree
    throughCli();
    const QString windowCsv = QFileInfo(rec).absolutePath() + QLatin1Char('/') + QFileInfo(rec).completeBaseName() + QStringLiteral(".csv");
    const QString cliCsv = cliOut + QLatin1Char('/') + QFileInfo(rec).completeBaseName() + QStringLiteral(".csv");
    const bool same = readAll(windowCsv) == readAll(cliCsv);

    std::vector<double> w, c;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that both see the same state of the machine.
        w.push_back(throughWindow());
        c.push_back(throughCli());
    }
    const double mw = median(w), mc = median(c);
    std::printf("outputs: %s\n", same ? "identical" : "DIFFER");
    std::printf("medians of %d runs: window %.3f s, vorun-convert %.3f s, window / vorun-convert: %.2fx\n",
                runs, mw, mc, mw / mc);
    QFile::remove(cliCsv);
    QDir().rmdir(cliOut);
    return same ? 0 : 1;
}
