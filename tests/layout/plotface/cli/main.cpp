// A face file that is not the one of --plot: both includes are refused.
#include "plot/recordingplot.h"
#include <QApplication>
