#pragma once
// An integer validator that refuses numbers above its top outright, so that
// such a text cannot be typed at all instead of standing as unfinished input.

#include <QIntValidator>

class LengthValidator : public QIntValidator
{
    Q_OBJECT

public:
    explicit LengthValidator(QObject *parent = nullptr);
    LengthValidator(int bottom, int top, QObject *parent = nullptr);
    ~LengthValidator() override;

    QValidator::State validate(QString &input, int &pos) const override;
    // An empty (or bare minus) text becomes the bottom: an empty Duration
    // means -1, an empty Start 0.
    void fixup(QString &input) const override;
};
