// The Russian and Ukrainian translation sources: every entry finished, its
// place markers and line ends kept, and nothing in the code that lupdate
// would add to them.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One text to check. A message with a count yields several of these, one per plural form, all with
// the same context, source and type.
struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type; // "" when finished
};

// Walks the XML as a flat stream and keeps the last context name for the messages after it. A file
// that cannot be opened gives an empty list, and broken XML gives the entries read up to the
// break. On success *error is left untouched, so the caller must pass in an empty string.
QVector<Entry> readTs(const QString &path, QString *error)
{
    QVector<Entry> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return entries;
    }
    QXmlStreamReader xml(&f);
    QString context;
    Entry e;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message")) {
            // Clears what the previous message left in e, so a message without a source cannot
            // inherit the one before it. The context stays, since its name is read once, ahead of
            // its messages.
            e = Entry{context, {}, {}, {}};
            numerus = xml.attributes().value("numerus") == QLatin1String("yes");
        }
        else if (xml.name() == QLatin1String("source"))
            e.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The type has to be read before the text: readElementText() moves the reader on to
            // the end tag, which has no attributes.
            e.type = xml.attributes().value("type").toString();
            if (!numerus) {
                e.translation = xml.readElementText();
                entries << e;
                continue;
            }
            // A text with a count: one entry per plural form.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("numerusform")) {
                    e.translation = xml.readElementText();
                    // Each form becomes an entry of its own, so a message with three forms is
                    // checked three times and one empty form is enough to fail.
                    entries << e;
                } else {
                    // Without the skip, the end tag of an unknown child would make
                    // readNextStartElement() return false and drop the forms after it.
                    xml.skipCurrentElement();
                }
            }
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

// Sorted because a translation may change the word order: "%1 of %2" and "%2: %1" both give %1,
// %2. Repeats are kept, so a marker used twice must appear twice in the translation. The count
// marker %n is not matched.
QStringList markers(const QString &s)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression("%[0-9]").globalMatch(s);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// Returns the white space at the end: "Done.\n" gives "\n", a text without any gives "", and one
// made only of blanks comes back whole.
QString trailing(const QString &s)
{
    int i = s.size();
    while (i > 0 && s.at(i - 1).isSpace())
        --i;
    return s.mid(i);
}

QString describe(const Entry &e) { return e.context + " / \"" + e.source + "\""; }

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ru") << QStringLiteral(VORUN_TS_DIR "/vorun-converter_ru.ts");
        QTest::newRow("uk") << QStringLiteral(VORUN_TS_DIR "/vorun-converter_uk.ts");
    }

    void entries()
    {
        QFETCH(QString, file);
        QString error;
        const QVector<Entry> entries = readTs(file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The loop below passes on an empty list, so a file that parses but holds hardly any
        // messages has to fail here.
        QVERIFY(entries.size() > 20);
        QSet<QString> contexts;
        for (const Entry &e : entries) {
            contexts.insert(e.context);
            QVERIFY2(e.type.isEmpty(), qPrintable(describe(e) + " is " + e.type));
            QVERIFY2(!e.translation.isEmpty(), qPrintable(describe(e) + " has no translation"));
            QVERIFY2(markers(e.source) == markers(e.translation), qPrintable(describe(e) + ": place markers differ"));
            QVERIFY2(trailing(e.source) == trailing(e.translation), qPrintable(describe(e) + ": line end or spacing differs"));
        }
        QCOMPARE(contexts, (QSet<QString>{"AveragePanel", "Estimate", "MainWindow", "FiguresPanel", "PreviewWindow", "RecordingPlot", "SettingsDialog", "SwapFile"}));
    }

    // Running lupdate over the code must find nothing new: every text the
    // program shows is in the files, with its current wording.
    void inStepWithCode_data() { entries_data(); }
    void inStepWithCode()
    {
        QFETCH(QString, file);
        QTemporaryDir tmp;
        const QString copy = tmp.filePath(QFileInfo(file).fileName());
        // lupdate rewrites the file named after -ts, so it gets a copy and the source tree stays
        // as it was.
        QVERIFY(QFile::copy(file, copy));
        QProcess lupdate;
        lupdate.setWorkingDirectory(QStringLiteral(VORUN_SOURCE_DIR));
        QStringList args{"-I", QStringLiteral(VORUN_SOURCE_DIR), "-locations", "none", "-no-obsolete", "-silent"};
        args << QStringLiteral(VORUN_TS_SOURCES).split(',') << "-ts" << copy;
        lupdate.start(QStringLiteral(VORUN_LUPDATE), args);
        // Also false when the program could not be started at all.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        QString error;
        const QVector<Entry> before = readTs(file, &error);
        // Both reads share error, and neither clears it, so a failure in either one reaches the
        // check below.
        const QVector<Entry> after = readTs(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const Entry &e : after)
            QVERIFY2(e.type.isEmpty(), qPrintable(describe(e) + " is new or changed in the code; run the "
                                                  "update_translations target and translate it"));
        // New texts come back unfinished and fail in the loop. Texts gone from the code are
        // dropped by -no-obsolete, which only this count shows.
        QCOMPARE(after.size(), before.size());
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
