/*
 * Drives the small widgets through the events a user would cause and compares the text, cursor or
 * geometry that results. Cases that differ only in input are tables, each filled by the _data()
 * slot that Qt Test runs before the slot of the same name. Tests that depend on real widths or a
 * finished layout first show the window and wait for it to be exposed.
 */
#include "widgets/clickablelabel.h"
#include "widgets/lengthvalidator.h"
#include "widgets/progressdialog.h"
#include "widgets/statusline.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QtTest>

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void lengthValidator_data();
    void lengthValidator();
    void lengthValidatorKeepsInput();
    void labelCursor_data();
    void labelCursor();
    void labelClicked_data();
    void labelClicked();
    void labelReceiverCannotChangeText();
    void statusLineElides();
    void progressDialogButtons();
};

void TestWidgets::lengthValidator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    // Empty text and a lone sign are Intermediate and not Invalid, or the user could neither clear
    // the field nor start typing a number.
    QTest::newRow("empty") << "" << int(QValidator::Intermediate);
    QTest::newRow("minus") << "-" << int(QValidator::Intermediate);
    QTest::newRow("plus") << "+" << int(QValidator::Intermediate);
    QTest::newRow("-1") << "-1" << int(QValidator::Acceptable);
    QTest::newRow("0") << "0" << int(QValidator::Acceptable);
    QTest::newRow("100") << "100" << int(QValidator::Acceptable);
    QTest::newRow("top") << "10000000" << int(QValidator::Acceptable);
    // Invalid at once, since more digits only lead further below the minimum of -1.
    QTest::newRow("-2") << "-2" << int(QValidator::Invalid);
    QTest::newRow("-10") << "-10" << int(QValidator::Invalid);
    QTest::newRow("top+1") << "10000001" << int(QValidator::Invalid);
    QTest::newRow("99999999") << "99999999" << int(QValidator::Invalid);
    // Too large for a 32-bit int, so it also covers a failed conversion.
    QTest::newRow("huge") << "123456789012345" << int(QValidator::Invalid);
    QTest::newRow("letters") << "abc" << int(QValidator::Invalid);
}

void TestWidgets::lengthValidator()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    LengthValidator v(-1, 10000000);
    int pos = input.size();
    QCOMPARE(int(v.validate(input, pos)), state);
}

void TestWidgets::lengthValidatorKeepsInput()
{
    LengthValidator v(-1, 10000000);
    QString input = QStringLiteral("10000001");
    // validate() takes the text and the cursor by reference and could change both. The cursor
    // starts in the middle so that a move to either end would show.
    int pos = 3;
    v.validate(input, pos);
    QCOMPARE(input, QStringLiteral("10000001"));
    QCOMPARE(pos, 3);
    // A validator on a line edit: a number above the top cannot be typed.
    QLineEdit edit;
    edit.setValidator(&v);
    // Nine keys are sent. The first eight make 10000000, the top itself, and the ninth would make
    // 100000000, so it is refused.
    QTest::keyClicks(&edit, QStringLiteral("100000000"));
    QCOMPARE(edit.text(), QStringLiteral("10000000"));
    edit.setValidator(nullptr);
}

void TestWidgets::labelCursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hand");
    QTest::newRow("green") << "<font color='green'>/data/run.csv</font>" << true;
    QTest::newRow("red") << "<font color='red'>Wrong file name.</font>" << false;
    QTest::newRow("blue") << "<font color='blue'>Canceled.</font>" << false;
    QTest::newRow("empty") << "" << false;
    // This row and the next show that the colour tag is matched literally: other quotes or
    // capitals mean the same in HTML but give no hand.
    QTest::newRow("double quotes") << "<font color=\"green\">/data/run.csv</font>" << false;
    QTest::newRow("capitals") << "<font color='GREEN'>/data/run.csv</font>" << false;
}

void TestWidgets::labelCursor()
{
    QFETCH(QString, text);
    QFETCH(bool, hand);
    ClickableLabel label;
    // A cursor that is neither the hand nor the arrow shows both that entering leaves it alone
    // without a green text and that leaving sets the arrow in every row.
    label.setCursor(Qt::CrossCursor);
    label.setText(text);
    // Sent directly, so the test needs neither a visible label nor the real mouse.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    QCOMPARE(label.cursor().shape(), hand ? Qt::PointingHandCursor : Qt::CrossCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
}

void TestWidgets::labelClicked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("button");
    QTest::newRow("left on green") << "<font color='green'>/data/run.csv</font>" << int(Qt::LeftButton);
    QTest::newRow("right on empty") << "" << int(Qt::RightButton);
    QTest::newRow("middle on red") << "<font color='red'>x</font>" << int(Qt::MiddleButton);
}

void TestWidgets::labelClicked()
{
    QFETCH(QString, text);
    QFETCH(int, button);
    ClickableLabel label;
    label.setText(text);
    label.resize(200, 20);
    QStringList got;
    // The signal hands over a reference, so the text is copied into the list while the slot runs.
    connect(&label, &ClickableLabel::clicked, this, [&](QString &t) { got << t; });
    // Only a release is sent, with no press before it: the release alone must emit the signal, for
    // each button in the table.
    QTest::mouseRelease(&label, Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(got, QStringList{text});
}

void TestWidgets::labelReceiverCannotChangeText()
{
    ClickableLabel label;
    label.setText(QStringLiteral("<font color='green'>/a/b.csv</font>"));
    // The receiver writes through the reference it is given, and the label must still keep its own
    // text.
    connect(&label, &ClickableLabel::clicked, this, [](QString &t) { t = QStringLiteral("changed"); });
    QTest::mouseRelease(&label, Qt::LeftButton);
    QCOMPARE(label.text(), QStringLiteral("<font color='green'>/a/b.csv</font>"));
}

void TestWidgets::statusLineElides()
{
    QWidget top;
    auto *line = new StatusLine(&top);
    line->setGeometry(0, 0, 200, 40);
    // 134 characters, far too wide for the 200 pixels of the line, with a start and an end that
    // can be recognised after shortening.
    const QString path = QStringLiteral("/data/") + QString(120, QLatin1Char('x')) + QStringLiteral("/end.csv");
    line->showPath(QStringLiteral("green"), path);
    // Not on screen: no width to elide to yet.
    QCOMPARE(line->text(), QStringLiteral("<font color='green'>%1</font>").arg(path));
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    const QFontMetrics metrics(line->font());
    // Measures only what is seen: the text is HTML, and its tags would add to the width.
    auto shownWidth = [&] { return metrics.horizontalAdvance(QTextDocumentFragment::fromHtml(line->text()).toPlainText()); };
    QVERIFY(line->text().startsWith("<font color='green'>/data/"));
    // U+2026 is the ellipsis. With the start and the end checked as well, the cut has to be in the
    // middle, which keeps the file name readable.
    QVERIFY(line->text().contains(QChar(0x2026)));
    QVERIFY(line->text().endsWith("/end.csv</font>"));
    QVERIFY(shownWidth() <= 200);
    QCOMPARE(line->toolTip(), path);
    QCOMPARE(line->path(), path);
    QVERIFY(line->sizeHint().width() > 0);
    // With Ignored, a layout may make the line narrower than its size hint, so a long path does
    // not force the window wider.
    QCOMPARE(line->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    // The length includes the markup, but that is the same before and after, so any growth comes
    // from the path being elided again for the new width.
    const int narrow = line->text().size();
    line->resize(400, 40);
    QVERIFY(line->text().size() > narrow);
    QVERIFY(shownWidth() <= 400);

    // With a link, the path is the link; a message drops path and tooltip.
    line->showPath(QStringLiteral("red"), path, QStringLiteral("<b>head</b>"), QStringLiteral(" <a href='x'>X</a>"),
                   QStringLiteral("folder"));
    // The colour moves from the font tag into the link's style, and the heading gets a line of its
    // own above the path.
    QVERIFY(line->text().startsWith("<b>head</b><br><a href='folder' style='color:red'>/data/"));
    QVERIFY(line->text().endsWith("</a> <a href='x'>X</a>"));
    line->showMessage(QStringLiteral("<font color='blue'>Canceled.</font>"));
    QCOMPARE(line->text(), QStringLiteral("<font color='blue'>Canceled.</font>"));
    QVERIFY(line->toolTip().isEmpty());
    QVERIFY(line->path().isEmpty());
}

void TestWidgets::progressDialogButtons()
{
    ProgressDialog d(QStringLiteral("Converting 1/3 ..."), QStringLiteral("Cancel"));
    // A label much longer than "Cancel", so a size or position meant for a short word would show
    // up below.
    QPushButton *stop = d.addButton(QString::fromUtf8("Остановить пакет, длинная надпись"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QList<QPushButton *> buttons = d.findChildren<QPushButton *>();
    // The children are listed in the order they were added, so the first is the cancel button and
    // the last is the new one.
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.last(), stop);
    const QRect cancel = buttons.first()->geometry();
    QVERIFY(!cancel.intersects(stop->geometry()));
    QVERIFY(stop->geometry().left() >= 0);
    QVERIFY(d.rect().contains(cancel));
    QVERIFY(stop->width() >= stop->sizeHint().width());
    // Equal tops, together with the check that they do not overlap, mean the two buttons stand
    // side by side in one row.
    QCOMPARE(stop->geometry().top(), cancel.top());
}

// Widgets need a QApplication, which the guiless main does not create.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
