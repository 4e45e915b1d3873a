// The file of --plot: both includes are allowed.
#include "plot/recordingplot.h"
#include <QApplication>
