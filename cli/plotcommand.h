#pragma once
// vorun-convert --plot: the recording's range drawn headless with the
// preview's own plot. The drawing and the widget toolkit it takes in live in
// a module of their own (plotcommand.cpp), which vorun-convert loads for
// --plot alone: a conversion starts without loading the toolkit's
// libraries. This header holds nothing of the toolkit.

#include "recording/attributes.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <memory>

namespace vorun {
class ConversionMonitor;
}

// What the module offers, through its one exported function.
struct PlotModule {
    // The application object of a --plot run: the widget toolkit's, on the
    // offscreen platform (no display needed).
    std::unique_ptr<QCoreApplication> (*makeApplication)(int &argc, char **argv);
    // Draws the range that the options' start and length choose of the
    // recording into `image` (PNG, SVG or PDF by its suffix) at `size`
    // pixels: exact min/max per pixel column, the preview's axes and legend,
    // titled with the recording's name and start time. Returns 0 or an
    // error code, with the reason in `detail` where the code does not tell.
    int (*plotRecording)(const QString &recording, const Attributes &options, const QString &image,
                         const QSize &size, vorun::ConversionMonitor *monitor, QString &detail);
};

// The module's file name, and its one export.
constexpr const char *kPlotModuleFile = "vorun-plot.so";
extern "C" const PlotModule *vorunPlotModule();

// Loads the module from beside the program (a build) or from the library
// folder of an installed copy; null, with the reason in `problem`, when it
// cannot be loaded.
const PlotModule *loadPlotModule(QString &problem);
