#include "settings/persistence.h"

#include "export/fixedformat.h"
#include "export/plan.h"
#include "recording/channelchoice.h"
#include "recording/header.h"
#include "recording/format.h"
#include "settings/languages.h"

#include <QSettings>
#include <QStringList>

namespace vorun {

namespace {
const QString kGroup = QStringLiteral("Main");
}

QString separatorText(char separator)
{
    return QString(QChar(uchar(separator)));
}

char separatorByte(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // QString::toLatin1 turns a character it cannot hold into '?'.
    return text.left(1).toLatin1().at(0);
}

void readMainGroup(QSettings &store, Attributes &a, int &languageIndex)
{
    if (!store.childGroups().contains(kGroup, Qt::CaseSensitive))
        return;
    store.beginGroup(kGroup);
    a.path = store.value(QStringLiteral("path"), a.path).toString();
    a.outputFolder = store.value(QStringLiteral("outputFolder"), a.outputFolder).toString();
    // One of four formats since outputFormat came; an older file has only
    // xlsx, which is still written for older copies of the program.
    const bool xlsx = store.value(QStringLiteral("xlsx"), a.format == OutputFormat::Xlsx).toBool();
    if (!formatOfKey(store.value(QStringLiteral("outputFormat")).toString().trimmed().toLower(), &a.format))
        a.format = xlsx ? OutputFormat::Xlsx : OutputFormat::Csv;
    a.addCellNames = store.value(QStringLiteral("addCellNames"), a.addCellNames).toBool();
    a.addHeader = store.value(QStringLiteral("addHeader"), a.addHeader).toBool();
    a.convertLength = store.value(QStringLiteral("convertLength"), a.convertLength).toLongLong();
    a.maxSheets = store.value(QStringLiteral("maxSheets"), a.maxSheets).toInt();
    a.separator = separatorByte(store.value(QStringLiteral("separator"), separatorText(a.separator)).toString());
    a.sheetSize = store.value(QStringLiteral("sheetSize"), a.sheetSize).toInt();
    a.startSec = store.value(QStringLiteral("startSec"), a.startSec).toLongLong();
    // timeFormat tells absolute time from date and time; relativeTime, which
    // every copy writes, has the last word on relative time, so that a file
    // an older copy wrote after this one is read as that copy left it.
    const QVariant format = store.value(QStringLiteral("timeFormat"));
    bool formatOk = false;
    const int formatIndex = format.toInt(&formatOk);
    const bool known = format.isValid() && formatOk && formatIndex >= 0 && formatIndex <= 2;
    const TimeFormat before = a.timeFormat();
    const bool dateTime = known ? formatIndex == int(TimeFormat::DateTime) : before == TimeFormat::DateTime;
    const bool relative =
        store.value(QStringLiteral("relativeTime"), known ? formatIndex == 0 : before == TimeFormat::Relative).toBool();
    a.setTimeFormat(relative ? TimeFormat::Relative : dateTime ? TimeFormat::DateTime : TimeFormat::Absolute);
    a.timeZone = store.value(QStringLiteral("timeZone"), a.timeZone).toString();
    a.decimalComma = store.value(QStringLiteral("decimalComma"), a.decimalComma).toBool();
    // A count of decimals the writer takes, or exact; anything else keeps
    // the count as it was.
    const QString digits = store.value(QStringLiteral("digits")).toString().trimmed().toLower();
    bool digitsOk = false;
    const int decimals = digits.toInt(&digitsOk);
    if (digits == QLatin1String("exact"))
        a.digits = kExactDigits;
    else if (digitsOk && decimals >= 0 && decimals <= kMaxDecimals)
        a.digits = qint8(decimals);
    a.utf8 = store.value(QStringLiteral("utf8"), a.utf8).toBool();
    // The chosen channel numbers as --channels takes them; a list written by
    // hand (channels=0, 2) reads as a list of texts. Anything else keeps the
    // choice as it was.
    const QVariant channels = store.value(QStringLiteral("channels"));
    quint8 mask = 0;
    if (channels.isValid() && parseChannelList(channels.toStringList().join(QLatin1Char(',')), mask))
        a.chosenChannels = mask;
    // Each label as --label takes it, N=NAME; an item it refuses is left out.
    if (store.contains(QStringLiteral("labels"))) {
        Attributes named;
        for (const QString &item : store.value(QStringLiteral("labels")).toStringList())
            parseOptionValue(QStringLiteral("label"), item, named, QString());
        a.labels = named.labels;
    }
    bool ok = false;
    const double seconds = store.value(QStringLiteral("averageSeconds"), a.averageSeconds).toDouble(&ok);
    // Seconds that no face would accept keep the field as it was.
    if (ok && seconds >= 0 && seconds <= double(kMaxRangeSeconds))
        a.averageSeconds = seconds;
    a.averageMinMax = store.value(QStringLiteral("averageMinMax"), a.averageMinMax).toBool();
    languageIndex = validLanguageIndex(store.value(QStringLiteral("language"), languageIndex).toInt());
    store.endGroup();
}

void writeMainGroup(QSettings &store, const Attributes &a, int languageIndex)
{
    store.beginGroup(kGroup);
    store.setValue(QStringLiteral("path"), a.path);
    store.setValue(QStringLiteral("outputFolder"), a.outputFolder);
    store.setValue(QStringLiteral("outputFormat"), QLatin1String(formatKey(a.format)));
    store.setValue(QStringLiteral("xlsx"), a.format == OutputFormat::Xlsx);
    store.setValue(QStringLiteral("addCellNames"), a.addCellNames);
    store.setValue(QStringLiteral("addHeader"), a.addHeader);
    store.setValue(QStringLiteral("convertLength"), a.convertLength);
    store.setValue(QStringLiteral("maxSheets"), a.maxSheets);
    store.setValue(QStringLiteral("separator"), separatorText(a.separator));
    store.setValue(QStringLiteral("sheetSize"), a.sheetSize);
    store.setValue(QStringLiteral("startSec"), a.startSec);
    store.setValue(QStringLiteral("relativeTime"), a.timeFormat() == TimeFormat::Relative);
    store.setValue(QStringLiteral("averageSeconds"), a.averageSeconds);
    store.setValue(QStringLiteral("averageMinMax"), a.averageMinMax);
    store.setValue(QStringLiteral("timeFormat"), int(a.timeFormat()));
    store.setValue(QStringLiteral("timeZone"), a.timeZone);
    store.setValue(QStringLiteral("decimalComma"), a.decimalComma);
    store.setValue(QStringLiteral("digits"),
                   a.digits == kExactDigits ? QStringLiteral("exact") : QString::number(int(a.digits)));
    store.setValue(QStringLiteral("utf8"), a.utf8);
    QStringList numbers;
    for (const int c : channelListOf(a.chosenChannels))
        numbers << QString::number(c);
    store.setValue(QStringLiteral("channels"), numbers);
    QStringList labels;
    for (auto l = a.labels.constBegin(); l != a.labels.constEnd(); ++l)
        labels << QString::number(l.key()) + QLatin1Char('=') + l.value();
    // No label: an empty text, which reads back as none.
    if (labels.isEmpty())
        store.setValue(QStringLiteral("labels"), QString());
    else
        store.setValue(QStringLiteral("labels"), labels);
    store.setValue(QStringLiteral("language"), languageIndex);
    store.endGroup();
    store.sync();
}

} // namespace vorun
