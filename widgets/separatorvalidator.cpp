#include "widgets/separatorvalidator.h"

namespace {

const QString kTabText = QStringLiteral("\\t");

bool refused(QChar c)
{
    const ushort u = c.unicode();
    if (u == '\t')
        return false;
    if (u > 0xff || u < 0x20 || (u >= 0x7f && u < 0xa0))
        return true;
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return QStringLiteral(".+-\":").contains(c);
}

} // namespace

SeparatorValidator::SeparatorValidator(QObject *parent)
    : QValidator(parent)
{
}

SeparatorValidator::~SeparatorValidator() = default;

QValidator::State SeparatorValidator::validate(QString &input, int &) const
{
    if (input.isEmpty() || input == QLatin1String("\\"))
        return Intermediate;
    if (input == kTabText)
        return Acceptable;
    if (input.size() == 1)
        return refused(input.at(0)) ? Invalid : Acceptable;
    return Invalid;
}

char SeparatorValidator::separatorOf(const QString &text)
{
    if (text == kTabText)
        return '\t';
    if (text.isEmpty() || text.at(0).unicode() > 0xff)
        return 0;
    return char(text.at(0).unicode());
}

QString SeparatorValidator::textOf(char separator)
{
    if (separator == '\t')
        return kTabText;
    if (separator == 0)
        return QString();
    return QString(QChar(uchar(separator)));
}
