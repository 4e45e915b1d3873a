// Converts one recording with the MAT or HDF5 writer and prints the pass's
// code: `columnwrite mat|h5|h5z RECORDING OUTPUT` (h5z: compressed). The full-disk test runs it on
// a small file system of its own, where the output cannot fit, and checks
// that it fails cleanly and exits normally.

#include "export/h5sink.h"
#include "export/matsink.h"
#include "recording/attributes.h"
#include "recording/pass.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Attributes a;
    a.compress = args[1] == QLatin1String("h5z");
    std::unique_ptr<vorun::RecordSink> sink;
    if (args[1] == QLatin1String("mat"))
        sink = std::make_unique<vorun::MatSink>(QFile::encodeName(args[3]), a, args[2]);
    else
        sink = std::make_unique<vorun::H5Sink>(QFile::encodeName(args[3]), a, args[2]);
    QFile in(args[2]);
    vorun::PassContext ctx;
    const vorun::PassResult r = vorun::runPass(in, a, *sink, nullptr, ctx);
    sink.reset();
    std::printf("ok %d code %d\n", int(r.ok), r.code);
    return 0;
}
