#pragma once
// The separator field's validator: the CSV writer's own rule
// (CsvSink::parseSeparator), applied as the user types. One character that
// keeps the table readable, or the two characters "\t" for a tab; ASCII
// letters and digits, '.', '+', '-', '"', ':', control characters other than
// the tab and characters outside Latin-1 are refused.

#include <QValidator>

class SeparatorValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SeparatorValidator(QObject *parent = nullptr);
    ~SeparatorValidator() override;

    QValidator::State validate(QString &input, int &pos) const override;

    // The field's text as the separator byte: "\t" (or a tab) is a tab, an
    // empty text 0 (the writer's stand-in for its default).
    static char separatorOf(const QString &text);
    // The byte as the field shows it: a tab as "\t".
    static QString textOf(char separator);
};
