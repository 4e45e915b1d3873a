#pragma once
// vorun-convert's command line: the options it takes and their parsing into
// what the conversion loop needs. Parsing never exits; main decides.

#include "recording/attributes.h"

#include <QSize>
#include <QString>
#include <QStringList>

class QCommandLineParser;

struct CliOptions {
    Attributes attributes; // the user's options; recording fields filled per file
    QStringList paths;     // recordings or folders, as given
    QString outputDir;     // empty: beside each recording
    bool info = false;
    bool stats = false;    // print each recording's figures of the range instead of converting
    bool json = false;     // one JSON document of the run on stdout instead of lines
    QString plot;          // --plot: the image to draw the range into
    QSize plotSize{1600, 900};
    bool quiet = false;
    int jobs = 0;          // files converted at once; 0: as many as CPUs and memory allow
};

struct CommandLine {
    enum Outcome { Run, Help, Version, UsageError };
    Outcome outcome = UsageError;
    CliOptions options;  // for Run; for options that do not go together, their values
    QString error;       // for UsageError: the message without program name
};

// Declares the options on `parser` (so that its help text lists them) and
// parses `arguments`, program name first.
CommandLine parseCommandLine(QCommandLineParser &parser, const QStringList &arguments);
