#pragma once
// The command-line face of the walk's monitor: a one-line bar on stderr
// (only when stderr is a terminal) and Ctrl-C as the Cancel button.

#include "recording/pass.h"

#include <QString>

class TerminalProgress : public vorun::ConversionMonitor {
public:
    TerminalProgress(const QString &label, bool enabled);
    ~TerminalProgress() override;

    void progress(qint64 done, qint64 total) override;
    bool canceled() override;
    void savingProgress(double f) override { fraction(f); }
    // A fraction 0..1 from a phase without records (saving a workbook).
    void fraction(double f);
    void done();

    // Installs the handlers of SIGINT, SIGTERM and SIGHUP that set the flag
    // canceled() reads: each loop ends at its next check and unwinds, so no
    // temporary file stays behind.
    static void installInterruptHandler();
    static bool interrupted();
    // The signal that interrupted (0 when none): the exit status is 128 + it.
    static int interruptSignal();

private:
    void draw(int percent);
    QByteArray label_;
    bool enabled_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};
