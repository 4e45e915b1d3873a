/*
 * Works out which channels of a recording a conversion writes, and packs records down to them.
 * chooseChannels turns the header's mask and the options into channel numbers and the cells they
 * lie in; pickRecords then applies those cells to a buffer in place. parseChannelList makes a mask
 * from typed text. A choice is returned even when problem is set, so problem must be looked at
 * first.
 */
#include "recording/channelchoice.h"

#include "recording/attributes.h"
#include "recording/header.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstring>

namespace vorun {

void ChannelChoice::pickRecords(unsigned char *records, long long count, std::size_t from) const
{
    // Each record moves to a place at or before its own, each value to one
    // at or before its own cell: moving them in order overwrites only what
    // was already moved.
    const std::size_t to = recordBytes();
    const int n = channels.size();
    // With two of three channels chosen, from is 32 and to is 24: record 1 moves from byte 32 to
    // byte 24.
    for (long long i = 0; i < count; ++i) {
        const unsigned char *in = records + std::size_t(i) * from;
        unsigned char *out = records + std::size_t(i) * to;
        std::memmove(out, in, sizeof(double));
        for (int k = 0; k < n; ++k)
            std::memmove(out + std::size_t(k + 1) * sizeof(double), in + std::size_t(cellOf[k]) * sizeof(double),
                         sizeof(double));
    }
}

QString channelListText(const QVector<int> &channels)
{
    QStringList numbers;
    for (const int c : channels)
        numbers << QString::number(c);
    return numbers.join(QStringLiteral(", "));
}

ChannelChoice chooseChannels(quint8 mask, const Attributes &options, QString &problem)
{
    problem.clear();
    ChannelChoice choice;
    const QVector<int> held = channelListOf(mask);
    if (options.everyChosenChannel) {
        for (const int c : channelListOf(options.chosenChannels)) {
            if (!held.contains(c)) {
                problem = QCoreApplication::translate("MainWindow", "channel %1 is not in this recording; it holds %2")
                              .arg(c)
                              .arg(channelListText(held));
                return choice;
            }
        }
    }
    // The cell follows a channel's place in the recording, not its number: mask 0x26 holds 1, 2
    // and 5, and choosing 2 and 5 gives cells 2 and 3.
    for (int slot = 0; slot < held.size() && slot < kMaxChannels; ++slot) {
        if (options.chosenChannels & (1u << held[slot])) {
            choice.cellOf[choice.channels.size()] = slot + 1;
            choice.channels << held[slot];
        }
    }
    choice.whole = choice.channels == held;
    // A recording of no channels at all is written as it is: time stamps.
    if (choice.channels.isEmpty() && !held.isEmpty())
        problem = QCoreApplication::translate("MainWindow", "none of the chosen channels is in this recording; it holds %1")
                      .arg(channelListText(held));
    return choice;
}

bool parseChannelList(const QString &text, quint8 &mask)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Gathered aside so that a refused list leaves mask untouched. A repeated number sets the same
    // bit again; empty text splits into one empty part, which the size check refuses.
    quint8 m = 0;
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        if (t.size() != 1 || t.at(0) < QLatin1Char('0') || t.at(0) > QLatin1Char('7'))
            return false;
        m |= quint8(1u << (t.at(0).unicode() - '0'));
    }
    mask = m;
    return true;
}

} // namespace vorun
