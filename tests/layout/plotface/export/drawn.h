// The core draws nothing.
#include <qwt_plot.h>
