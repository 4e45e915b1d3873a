#pragma once
// The summary of a recording, as the window and vorun-convert show it.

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
    qint64 trailingBytes = 0; // after the last whole record: the recording may be incomplete
    qint64 recordCount = 0;   // whole records between the header and the tail
    bool valid = false;
};
