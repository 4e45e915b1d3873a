#pragma once
// The two records that cross subsystem borders: the summary of a recording
// and the options of one conversion.

#include <QString>
#include <QtGlobal>

struct SwapFileInfo {
    qint32 version = 2;
    qint32 reserved = 12;
    qint8 channels = 3;
    quint8 channelMask = 0x01;
    qint16 samplePeriod = 1;
    double duration = 0.0;
    qint64 startTime = 0;
    bool valid = false;
};

struct Attributes {
    // User options, also the settings keys.
    QString path;
    bool xlsx = false;
    qint32 sheetSize = 100;
    qint32 maxSheets = 10;
    bool addCellNames = false;
    char separator = ',';
    bool addHeader = false;
    qint64 startSec = 0;
    qint64 convertLength = -1; // seconds; -1 (or below) converts to the end
    bool relativeTime = true;
    // Copied from the summary.
    qint32 version = 1;
    qint8 channels = 3;
    quint8 channelMask = 0x01;
    qint16 samplePeriod = 1;
    qint64 duration = -1;
    qint64 startTime = 0;
};
