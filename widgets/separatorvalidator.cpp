#include "widgets/separatorvalidator.h"

#include "export/csvsink.h"

namespace {
const QString kTabText = QStringLiteral("\\t");
}

SeparatorValidator::SeparatorValidator(QObject *parent)
    : QValidator(parent)
{
}

SeparatorValidator::~SeparatorValidator() = default;

QValidator::State SeparatorValidator::validate(QString &input, int &) const
{
    // A backslash may still become "\t".
    if (input.isEmpty() || input == QLatin1String("\\"))
        return Intermediate;
    char separator = 0;
    QString problem;
    return vorun::CsvSink::parseSeparator(input, separator, problem) ? Acceptable : Invalid;
}

char SeparatorValidator::separatorOf(const QString &text)
{
    char separator = 0;
    QString problem;
    if (vorun::CsvSink::parseSeparator(text, separator, problem))
        return separator;
    // An unfinished backslash is a backslash; an empty field gives 0, the
    // stand-in of the default.
    return text == QLatin1String("\\") ? '\\' : '\0';
}

QString SeparatorValidator::textOf(char separator)
{
    if (separator == '\t')
        return kTabText;
    if (separator == 0)
        return QString();
    return QString(QChar(uchar(separator)));
}
