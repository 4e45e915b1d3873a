#pragma once
// The MAT and HDF5 writers as the rest of the core sees them. They are the
// only code that calls libmatio and libhdf5, which take some forty further
// libraries into the process (libcurl, gnutls, Kerberos, LDAP, ...); a
// program that linked them would load them at every start. So they are a
// library of their own, vorun_columns (export/h5file, columnsink, h5sink,
// matsink), and the core asks for them here only, when a MAT or HDF5 output
// is made: either it was linked in and provided at startup (the Python
// module, the tests), or it is loaded once, on first use, from the module
// vorun-columns.so that lies with the program (system/modulefile.h). A CSV
// or XLSX conversion never loads it.

#include "recording/attributes.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vorun {

class RecordSink;
struct WorkerPoolShare;

struct ColumnWriters {
    // The writer of a `format` output (Mat or H5) into the file `fileName`
    // (bytes for the system), which it creates or truncates in begin();
    // `recording` names the source for the facts.
    std::unique_ptr<RecordSink> (*makeSink)(OutputFormat format, const QByteArray &fileName,
                                            const Attributes &options, const QString &recording);
};

// The writers; null, with the reason in `problem` (for the window to show:
// translated), when the module cannot be found or loaded. Thread-safe; a
// module that failed is looked for again at the next call.
const ColumnWriters *columnWriters(QString &problem);

// The writers of vorun_columns linked into this program (defined there),
// and their provision: from then on columnWriters() loads no module.
// Linking the object library vorun_columns_linked does both at startup.
const ColumnWriters *linkedColumnWriters();
void provideColumnWriters(const ColumnWriters *writers);

// The module's file name, and its one export: the writers of the module's
// own copy of the core, which first joins `host`, the loading program's
// worker pool (system/workerpool.h), so that there is one in the process.
constexpr const char *kColumnsModuleFile = "vorun-columns.so";
extern "C" const ColumnWriters *vorunColumnWriters(WorkerPoolShare *host);

} // namespace vorun
