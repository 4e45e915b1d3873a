#pragma once
// The modules the programs load only when a run needs them (the drawing of
// vorun-convert --plot, the MAT and HDF5 writers): they lie beside the
// program in a build, and in the library folder of an installed copy
// (VORUN_MODULE_DIR, relative to the program's folder).

#include <QByteArray>
#include <QStringList>

namespace vorun {

// The path of the module `file` that goes with the running program; empty,
// with the paths looked at in `tried`, when neither place holds it.
QByteArray findModule(const char *file, QStringList &tried);

} // namespace vorun
