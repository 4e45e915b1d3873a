#pragma once
// The channels a conversion writes: those of the recording that the options
// choose, in the header's order, and where each one's value lies in a
// record, so that the walk hands the writers the chosen values alone.

#include "recording/format.h"

#include <QString>
#include <QVector>
#include <cstddef>

struct Attributes;

namespace vorun {

struct ChannelChoice {
    QVector<int> channels;       // the channel numbers written, ascending
    int cellOf[kMaxChannels] = {}; // the record's cell (1: its first value) of each
    bool whole = true;           // every channel of the recording: records stay as they are

    // Moves the chosen values of a record to cells[1..channels.size()].
    void pick(double *cells) const
    {
        for (int k = 0; k < channels.size(); ++k)
            cells[k + 1] = cells[cellOf[k]];
    }
    // The same for `count` records of `from` bytes each, packed in place
    // into records of recordBytes() bytes.
    void pickRecords(unsigned char *records, long long count, std::size_t from) const;
    std::size_t recordBytes() const { return std::size_t(channels.size() + 1) * sizeof(double); }
};

// The choice of `options` (chosenChannels, everyChosenChannel) for a
// recording whose header holds the channels of `mask`. `problem` is empty,
// or says why the recording cannot be converted with it (translated in
// context "MainWindow"): "channel 5 is not in this recording; it holds 0,
// 1, 2", or "none of the chosen channels is in this recording; it holds 0,
// 1, 2".
ChannelChoice chooseChannels(quint8 mask, const Attributes &options, QString &problem);

// "0, 1, 2": channel numbers as the messages list them.
QString channelListText(const QVector<int> &channels);

// A channel list as typed ("0,2", spaces allowed): the mask of the numbers
// 0 to 7 it names. False for anything else (an empty list too).
bool parseChannelList(const QString &text, quint8 &mask);

} // namespace vorun
