#pragma once
// vorun-convert --plot: the recording's range drawn headless with the
// preview's own plot. Only plotcommand.cpp takes in the widget toolkit;
// this header holds nothing of it.

#include "recording/attributes.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <memory>

namespace vorun {
class ConversionMonitor;
}

// The application object of the run: for --plot the widget toolkit's, on
// the offscreen platform (no display needed); otherwise a plain one.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv, bool plot);

// Draws the range that the options' start and length choose of the
// recording into `image` (PNG, SVG or PDF by its suffix) at `size` pixels:
// exact min/max per pixel column, the preview's axes and legend, titled
// with the recording's name and start time. Returns 0 or an error code,
// with the reason in `detail` where the code does not tell.
int plotRecording(const QString &recording, const Attributes &options, const QString &image, const QSize &size,
                  vorun::ConversionMonitor *monitor, QString &detail);
