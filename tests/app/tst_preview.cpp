// The preview window offscreen: the markers against Start and Duration, the
// mouse on the canvas, the picture's colours where the data should put them,
// its texts in another language, and its button in the main window; the
// figures panel against vorun-convert --stats; saved images.

#include "app/figurespanel.h"
#include "app/previewwindow.h"
#include "plot/recordingplot.h"
#include "appfixture.h"
#include "recording/span.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWheelEvent>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 1 kHz, records 0 .. 20500: the last one at 20.5 s, so markers reach 21.
// The current is 0 for the first half and 10 after; the voltage #1 is -3,
// missing (NaN) from 12 s to 14 s.
RecordingBuilder fixture()
{
    RecordingBuilder b;
    b.channels(2, 0x03).samplePeriod(10);
    for (int i = 0; i <= 20500; ++i) {
        const double t = i * 0.001;
        const double volt = t >= 12.0 && t < 14.0 ? std::numeric_limits<double>::quiet_NaN() : -3.0;
        b.record(t, {t < 10.25 ? 0.0 : 10.0, volt});
    }
    return b;
}

void send(QWidget *w, QEvent::Type type, int x, int y = 100)
{
    QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPoint(x, y)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

int pixelOf(PreviewWindow &w, double t) { return int(std::lround(w.plot()->transform(QwtPlot::xBottom, t))); }

// Pixels near `color` inside the share [x0, x1) x [y0, y1) of the image.
int countNear(const QImage &img, const QColor &color, double x0, double x1, double y0, double y1)
{
    int n = 0;
    for (int y = int(y0 * img.height()); y < int(y1 * img.height()); ++y) {
        for (int x = int(x0 * img.width()); x < int(x1 * img.width()); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 60)
                ++n;
        }
    }
    return n;
}

// vorun-convert --stats of a range: per channel its "Values" and figures
// by the panel's columns.
QVector<QMap<int, QString>> cliFigures(const QString &path, qint64 start, qint64 length)
{
    QProcess p;
    p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--stats"), QStringLiteral("--quiet"), QStringLiteral("--start"),
                                            QString::number(start), QStringLiteral("--length"), QString::number(length), path});
    p.waitForFinished(60000);
    const QMap<QString, int> columns{{"Minimum", FiguresPanel::Minimum}, {"Maximum", FiguresPanel::Maximum},
                                     {"Mean", FiguresPanel::Mean},       {"RMS", FiguresPanel::Rms},
                                     {"SD", FiguresPanel::Sd},           {"Charge", FiguresPanel::Charge}};
    QVector<QMap<int, QString>> out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Channel "))) {
            // "Channel 1, V: 4000 values (1000 NaN left out)"
            const QStringList words = line.section(QStringLiteral(": "), 1).split(QLatin1Char(' '));
            QString values = words[0];
            if (line.contains(QLatin1String("NaN")))
                values += QStringLiteral(" (%1 NaN)").arg(words[2].mid(1));
            out.append({{FiguresPanel::Values, values}});
        } else if (line.startsWith(QLatin1String("  "))) {
            const QString key = line.trimmed().section(QStringLiteral(": "), 0, 0);
            out.last()[columns.value(key)] = line.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0);
        }
    }
    return out;
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path;

    void open(PreviewWindow &w)
    {
        QVERIFY(w.load(nullptr).ok);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private Q_SLOTS:
    void initTestCase()
    {
        path = dir.filePath(QStringLiteral("run 7.vorun"));
        QVERIFY(fixture().writeTo(path));
    }

    void fieldsToMarkers_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("right");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<qint64>("chosenLength");
        QTest::newRow("inside") << 3LL << 5LL << 3LL << 8LL << true << 5LL;
        QTest::newRow("to the end") << 3LL << -1LL << 3LL << 21LL << true << -1LL;
        QTest::newRow("past the end runs to the end") << 4LL << 100LL << 4LL << 21LL << true << -1LL;
        QTest::newRow("start past the end") << 30LL << 5LL << 21LL << 21LL << false << 0LL;
        QTest::newRow("length 0") << 6LL << 0LL << 6LL << 6LL << false << 0LL;
        QTest::newRow("whole seconds up to the last one") << 0LL << 20LL << 0LL << 20LL << true << 20LL;
    }
    void fieldsToMarkers()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(qint64, left);
        QFETCH(qint64, right);
        QFETCH(bool, usable);
        QFETCH(qint64, chosenLength);
        PreviewWindow w(path);
        QVERIFY(w.load(nullptr).ok);
        QCOMPARE(w.endLimit(), 21LL);
        w.setRange(start, length);
        QCOMPARE(w.rangeStart(), left);
        QCOMPARE(w.rangeEnd(), right);
        auto *use = w.findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"));
        QVERIFY(use);
        QCOMPARE(use->isEnabled(), usable);
        if (!usable)
            return;
        QSignalSpy chosen(&w, &PreviewWindow::rangeChosen);
        use->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toLongLong(), left);
        QCOMPARE(chosen.at(0).at(1).toLongLong(), chosenLength);
    }

    // The lines and the shaded range stand where the conversion's span
    // starts and ends: at 700 us a record, second 1 starts at record 1428
    // (0.9996 s) and second 3 at record 4285 (2.9995 s).
    void markersOnTheSpan()
    {
        RecordingBuilder b;
        b.channels(1, 0x01).samplePeriod(7).ramp(5 * 10000 / 7 + 1);
        const QString odd = dir.filePath(QStringLiteral("period 7.vorun"));
        QVERIFY(b.writeTo(odd));
        PreviewWindow w(odd);
        QVERIFY(w.load(nullptr).ok);
        w.setRange(1, 2);
        const vorun::Span span = vorun::computeSpan(QFileInfo(odd).size(), 1, 7, 1, 2);
        const double first = double((span.startOffset - 512) / 16) * 7e-4;
        const double end = first + double(span.recordCount) * 7e-4;
        QVERIFY(std::abs(first - 0.9996) < 1e-12);
        QVERIFY(std::abs(end - 2.9995) < 1e-12);
        QVector<double> lines;
        for (QwtPlotItem *item : w.plot()->itemList(QwtPlotItem::Rtti_PlotMarker))
            lines << static_cast<QwtPlotMarker *>(item)->xValue();
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines.size(), 2);
        QVERIFY(std::abs(lines[0] - first) < 1e-12);
        QVERIFY(std::abs(lines[1] - end) < 1e-12);
        QCOMPARE(w.rangeStart(), 1LL);
        QCOMPARE(w.rangeEnd(), 3LL);
    }

    // The Start and End captions never overlap and stay on the canvas,
    // however close the markers are or near which edge.
    void markerCaptions_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::newRow("far apart") << 3LL << 8LL;
        QTest::newRow("one second apart") << 9LL << 1LL;
        QTest::newRow("on one second") << 9LL << 0LL;
        QTest::newRow("at the left edge") << 0LL << 1LL;
        QTest::newRow("at the right edge") << 20LL << -1LL;
        QTest::newRow("both at the end") << 21LL << -1LL;
        QTest::newRow("both at 0") << 0LL << 0LL;
    }
    void markerCaptions()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        PreviewWindow w(path);
        open(w);
        w.setRange(start, length);
        const QRect a = w.markerLabelRect(0), b = w.markerLabelRect(1);
        const QRect canvas = w.plot()->canvas()->rect();
        QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("%1,%2 %3x%4 and %5,%6").arg(a.x()).arg(a.y()).arg(a.width())
                                                  .arg(a.height()).arg(b.x()).arg(b.y())));
        QVERIFY(canvas.contains(a));
        QVERIFY(canvas.contains(b));
    }

    // A recording of one to three records: the view fits its records and
    // each is drawn as a dot, not a pixel in the corner of a second.
    void fewRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void fewRecords()
    {
        QFETCH(int, records);
        const QString few = dir.filePath(QStringLiteral("few%1.vorun").arg(records));
        QVERIFY(RecordingBuilder().channels(1, 0x01).ramp(records).writeTo(few));
        PreviewWindow w(few);
        open(w);
        QVERIFY2(w.viewEnd() - w.viewStart() <= 3 * records * 1e-4, qPrintable(QString::number(w.viewEnd())));
        const QImage img = w.plot()->canvas()->grab().toImage();
        // A dot of 7 pixels across for each record, in the current's colour.
        QVERIFY2(countNear(img, RecordingPlot::channelColor(0), 0.0, 1.0, 0.0, 1.0) >= 20 * records,
                 qPrintable(QString::number(countNear(img, RecordingPlot::channelColor(0), 0.0, 1.0, 0.0, 1.0))));
    }

    void mouse()
    {
        PreviewWindow w(path);
        open(w);
        QWidget *canvas = w.plot()->canvas();
        QCOMPARE(w.windowTitle(), QStringLiteral("Preview — run 7.vorun"));
        w.setRange(3, 5);

        // The right marker dragged to 12.3 s lands on 12.
        send(canvas, QEvent::MouseButtonPress, pixelOf(w, 8.0) + 2);
        send(canvas, QEvent::MouseMove, pixelOf(w, 12.3));
        send(canvas, QEvent::MouseButtonRelease, pixelOf(w, 12.3));
        QCOMPARE(w.rangeStart(), 3LL);
        QCOMPARE(w.rangeEnd(), 12LL);
        // The left one dragged past the right one: the range is between them.
        send(canvas, QEvent::MouseButtonPress, pixelOf(w, 3.0) - 1);
        send(canvas, QEvent::MouseMove, pixelOf(w, 15.6));
        send(canvas, QEvent::MouseButtonRelease, pixelOf(w, 15.6));
        QCOMPARE(w.rangeStart(), 12LL);
        QCOMPARE(w.rangeEnd(), 16LL);
        // Dragged off the right edge: held at the end.
        send(canvas, QEvent::MouseButtonPress, pixelOf(w, 16.0));
        send(canvas, QEvent::MouseMove, canvas->width() + 50);
        send(canvas, QEvent::MouseButtonRelease, canvas->width() + 50);
        QCOMPARE(w.rangeEnd(), 21LL);
        QSignalSpy chosen(&w, &PreviewWindow::rangeChosen);
        w.findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"))->click();
        QCOMPARE(chosen.at(0).at(0).toLongLong(), 12LL);
        QCOMPARE(chosen.at(0).at(1).toLongLong(), -1LL);

        // The wheel zooms the time axis about the mouse.
        const double full = w.viewEnd() - w.viewStart();
        const int x = pixelOf(w, 5.0);
        QWheelEvent wheel(QPointF(x, 50), canvas->mapToGlobal(QPoint(x, 50)), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        QVERIFY(w.viewEnd() - w.viewStart() < full * 0.7);
        QVERIFY(std::abs(w.plot()->invTransform(QwtPlot::xBottom, x) - 5.0) < 0.05);
        // A drag away from the markers pans it, the markers stay.
        const double before = w.viewStart();
        send(canvas, QEvent::MouseButtonPress, pixelOf(w, 7.0));
        send(canvas, QEvent::MouseMove, pixelOf(w, 7.0) - 100);
        send(canvas, QEvent::MouseButtonRelease, pixelOf(w, 7.0) - 100);
        QVERIFY(w.viewStart() > before);
        QCOMPARE(w.rangeStart(), 12LL);
        QCOMPARE(w.rangeEnd(), 21LL);
        // A double-click shows everything again.
        send(canvas, QEvent::MouseButtonDblClick, 10);
        QCOMPARE(w.viewStart(), 0.0);
        QCOMPARE(w.viewEnd() - w.viewStart(), full);
    }

    void picture()
    {
        PreviewWindow w(path);
        open(w);
        w.setRange(0, -1);
        const QImage img = w.plot()->canvas()->grab().toImage();
        const QColor current = RecordingPlot::channelColor(0), volt = RecordingPlot::channelColor(1);
        // The current: low on the left half, high on the right half.
        QVERIFY(countNear(img, current, 0.05, 0.45, 0.80, 1.0) > 50);
        QCOMPARE(countNear(img, current, 0.05, 0.45, 0.0, 0.30), 0);
        QVERIFY(countNear(img, current, 0.55, 0.95, 0.0, 0.20) > 50);
        QCOMPARE(countNear(img, current, 0.55, 0.95, 0.70, 1.0), 0);
        // The voltage, alone on its axis, across the middle, with its gap.
        QVERIFY(countNear(img, volt, 0.05, 0.45, 0.40, 0.60) > 50);
        QVERIFY(countNear(img, volt, 0.70, 0.95, 0.40, 0.60) > 50);
        QCOMPARE(countNear(img, volt, 12.2 / 21, 13.8 / 21, 0.0, 1.0), 0);
    }

    // The panel under the plot: the pyramid's extremes at once, "…" while
    // the pass runs, then the figures of vorun-convert --stats for the same
    // range, also after the range moved while a pass was under way.
    void figures()
    {
        PreviewWindow w(path);
        w.setLocale(QLocale::c()); // numbers as the command line writes them
        open(w);
        const FiguresPanel &panel = *w.figures();
        w.setRange(11, 4);
        QVERIFY(!panel.isExact());
        QCOMPARE(panel.text(0, FiguresPanel::Minimum), QStringLiteral("10"));
        QCOMPARE(panel.text(1, FiguresPanel::Maximum), QStringLiteral("-3"));
        QCOMPARE(panel.text(0, FiguresPanel::Mean), QStringLiteral("…"));
        QCOMPARE(panel.text(1, FiguresPanel::Charge), QString());
        for (const auto &range : {std::pair<qint64, qint64>{11, 4}, {3, 16}}) {
            w.setRange(0, 1);
            QTest::qWait(200); // a pass for this range begins, then the range moves on
            w.setRange(range.first, range.second);
            QTRY_VERIFY_WITH_TIMEOUT(panel.isExact(), 10000);
            const QVector<QMap<int, QString>> want = cliFigures(path, range.first, range.second);
            QCOMPARE(want.size(), 2);
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < FiguresPanel::Columns; ++c)
                    QCOMPARE(panel.text(k, FiguresPanel::Column(c)), want[k].value(c));
        }
        QCOMPARE(panel.text(1, FiguresPanel::Values), QStringLiteral("14000 (2000 NaN)"));
        // A recording changed on disk: no figures beside the old plot.
        w.markStale();
        QCOMPARE(panel.text(0, FiguresPanel::Mean), QString());
    }

    // "Save image...": the view in each format at the window's size or a
    // chosen one; a folder that is not there fails and writes nothing.
    void saveImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png as shown") << QStringLiteral("a.png") << QSize() << QByteArray("\x89PNG");
        QTest::newRow("png chosen") << QStringLiteral("b.png") << QSize(1280, 720) << QByteArray("\x89PNG");
        QTest::newRow("svg") << QStringLiteral("c.svg") << QSize(800, 450) << QByteArray("<?xml");
        QTest::newRow("pdf") << QStringLiteral("d.pdf") << QSize(800, 450) << QByteArray("%PDF");
    }

    void saveImage()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QByteArray, start);
        PreviewWindow w(path);
        open(w);
        w.setView(9.0, 11.0);
        const QString image = dir.filePath(name);
        QCOMPARE(int(w.saveImage(image, size)), 0);
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(start.size()) == start);
        if (name.endsWith(QLatin1String(".png"))) {
            const QImage img(image);
            QCOMPARE(img.size(), size.isEmpty() ? w.plot()->size() : size);
            // The current's step from 0 to 10 in the middle of the view.
            const QColor current = RecordingPlot::channelColor(0);
            QVERIFY(countNear(img, current, 0.1, 0.4, 0.5, 0.95) > 20);
            QVERIFY(countNear(img, current, 0.6, 0.9, 0.05, 0.5) > 20);
            // Every pixel column of the image holds its column's extremes:
            // the line has no gap where the image's columns and the
            // screen's differ.
            for (int x = int(0.1 * img.width()); x < int(0.4 * img.width()); ++x) {
                bool drawn = false;
                for (int y = 0; y < img.height() && !drawn; ++y) {
                    const QColor c = img.pixelColor(x, y);
                    drawn = qAbs(c.red() - current.red()) + qAbs(c.green() - current.green()) + qAbs(c.blue() - current.blue()) < 60;
                }
                QVERIFY2(drawn, qPrintable(QStringLiteral("no line at x = %1").arg(x)));
            }
        }
        // The window's plot is as it was: no title left on it.
        QVERIFY(w.plot()->title().isEmpty());
        QCOMPARE(int(w.saveImage(dir.filePath(QStringLiteral("none/") + name), size)), int(vorun::CantCreateOutputFile));
    }

    // A recording denser than the pixels, every column of it from -1 to 1:
    // the band is filled, on the screen's canvas and in an image, with no
    // pixel column left white where two envelope columns fall on one pixel.
    void denseBandFilled_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("750") << 750;
        QTest::newRow("1000") << 1000;
        QTest::newRow("1600") << 1600;
    }
    void denseBandFilled()
    {
        QFETCH(int, width);
        const QString dense = dir.filePath(QStringLiteral("dense.vorun"));
        if (!QFileInfo::exists(dense)) {
            RecordingBuilder b;
            b.channels(1, 0x01).samplePeriod(1);
            for (int i = 0; i < 40000; ++i)
                b.record(i * 1e-4, {i & 1 ? 1.0 : -1.0});
            QVERIFY(b.writeTo(dense));
        }
        vorun::Overview overview;
        QVERIFY(overview.build(dense, nullptr).ok);
        RecordingPlot plot;
        plot.setOverview(&overview);
        plot.resize(width, 500);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QVERIFY(plot.showSpan(0.0, 4.0));
        const QString image = dir.filePath(QStringLiteral("dense.png"));
        QCOMPARE(int(plot.saveImage(image, QSize(width, 500))), 0);
        QVERIFY(plot.showSpan(0.0, 4.0));
        const QColor color = RecordingPlot::channelColor(0);
        const QVector<QPair<QString, QImage>> images{{QStringLiteral("canvas"), plot.canvas()->grab().toImage()},
                                                     {QStringLiteral("image"), QImage(image)}};
        for (const auto &named : images) {
            const QImage &img = named.second;
            // The curve's pixels per pixel column.
            QVector<int> drawn(img.width());
            for (int x = 0; x < img.width(); ++x) {
                for (int y = 0; y < img.height(); ++y) {
                    const QColor c = img.pixelColor(x, y);
                    if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 60)
                        ++drawn[x];
                }
            }
            const int band = *std::max_element(drawn.begin(), drawn.end());
            int left = 0, right = img.width() - 1;
            while (left < right && drawn[left] < band / 2)
                ++left;
            while (right > left && drawn[right] < band / 2)
                --right;
            // The band spans the frame (the axes and margins aside) ...
            QVERIFY2(right - left > img.width() * 3 / 4, qPrintable(QStringLiteral("%1 .. %2").arg(left).arg(right)));
            // ... and every pixel column between its edges is filled.
            for (int x = left; x <= right; ++x)
                QVERIFY2(drawn[x] >= band * 3 / 4, qPrintable(QStringLiteral("%1: column %2 has %3 of %4 pixels")
                                                              .arg(named.first).arg(x).arg(drawn[x]).arg(band)));
        }
    }

    void mainWindow()
    {
        forgetSettings();
        MainWindow main;
        auto *button = child<QToolButton>(main, "toolButtonPreview");
        auto *start = child<QLineEdit>(main, "lineEditStart");
        auto *length = child<QLineEdit>(main, "lineEditLength");
        QVERIFY(!button->isEnabled());
        child<QLineEdit>(main, "lineEditName")->setText(path);
        QVERIFY(button->isEnabled());
        start->setText(QStringLiteral("2"));
        length->setText(QStringLiteral("4"));
        button->click();
        auto *preview = main.findChild<PreviewWindow *>();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->rangeStart(), 2LL);
        QCOMPARE(preview->rangeEnd(), 6LL);

        // Fields to markers as they are typed; an empty Duration runs to the end.
        start->setText(QStringLiteral("5"));
        QCOMPARE(preview->rangeStart(), 5LL);
        QCOMPARE(preview->rangeEnd(), 9LL);
        length->clear();
        QCOMPARE(preview->rangeEnd(), preview->endLimit());
        // Markers to fields.
        preview->setRange(7, 3);
        preview->findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"))->click();
        QCOMPARE(start->text(), QStringLiteral("7"));
        QCOMPARE(length->text(), QStringLiteral("3"));

        // Closed and opened again: the same window, its view kept.
        preview->setView(4.0, 6.0);
        preview->close();
        button->click();
        QCOMPARE(main.findChild<PreviewWindow *>(), preview);
        QCOMPARE(preview->viewStart(), 4.0);
        // Esc closes it, as it closes a dialog.
        typeEscape(preview);
        QVERIFY(!preview->isVisible());

        // Another recording: the old preview goes, a broken one cannot have one.
        child<QLineEdit>(main, "lineEditName")->setText(dir.filePath(QStringLiteral("missing.vorun")));
        QVERIFY(!button->isEnabled());
        QVERIFY(!main.findChild<PreviewWindow *>());
    }

    void cancelLoad()
    {
        forgetSettings();
        MainWindow main;
        const QString longer = dir.filePath(QStringLiteral("long.vorun"));
        QVERIFY(writeSyntheticRecording(longer, 600000, 3, 0x07, 1, 0));
        child<QLineEdit>(main, "lineEditName")->setText(longer);
        {
            DialogWatcher cancel([](QProgressDialog *d) { pressCancel(d); });
            child<QToolButton>(main, "toolButtonPreview")->click();
        }
        // Nothing opened, nothing reported, and the next click opens it.
        QVERIFY(!main.findChild<PreviewWindow *>());
        QCOMPARE(statusOf(main), QString());
        QVERIFY(visibleProgressDialogs().isEmpty());
        child<QToolButton>(main, "toolButtonPreview")->click();
        QVERIFY(main.findChild<PreviewWindow *>());
    }

    void language()
    {
        QTranslator ru;
        QVERIFY(ru.load(QStringLiteral(VORUN_QM_DIR "/vorun-converter_ru.qm")));
        PreviewWindow w(path);
        QVERIFY(w.load(nullptr).ok);
        const QString english = w.findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"))->text();
        QCoreApplication::installTranslator(&ru);
        QCoreApplication::sendPostedEvents();
        const QString title = w.windowTitle();
        const QString russian = w.findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"))->text();
        QCoreApplication::removeTranslator(&ru);
        QCoreApplication::sendPostedEvents();
        QVERIFY(russian != english);
        QVERIFY(title.endsWith(QStringLiteral("run 7.vorun")));
        QVERIFY(!title.startsWith(QStringLiteral("Preview")));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pushButtonUseRange"))->text(), english);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
