// The plot library includes no window folder.
#include "app/mainwindow.h"
#include <QWidget>
