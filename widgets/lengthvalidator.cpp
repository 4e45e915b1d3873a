#include "widgets/lengthvalidator.h"

LengthValidator::LengthValidator(QObject *parent)
    : QIntValidator(parent)
{
}

LengthValidator::LengthValidator(int bottom, int top, QObject *parent)
    : QIntValidator(bottom, top, parent)
{
}

LengthValidator::~LengthValidator() = default;

QValidator::State LengthValidator::validate(QString &input, int &pos) const
{
    const QValidator::State base = QIntValidator::validate(input, pos);
    if (base != Intermediate)
        return base;
    // The base lets a number outside the range stand as Intermediate while
    // it could still be edited into range; a positive one above top can
    // only get larger by typing, so it is refused here.
    qint64 number = locale().toLongLong(input); // 0 when not a number
    if (number > 0) {
        if (number <= top())
            return Intermediate;
        number = -number;
    }
    return number < bottom() ? Invalid : Intermediate;
}

void LengthValidator::fixup(QString &input) const
{
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        input = QString::number(bottom());
}
