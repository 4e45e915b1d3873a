// The one export of vorun-columns.so (export/columnwriters.h).

#include "export/columnwriters.h"

#include "system/workerpool.h"

namespace vorun {

extern "C" __attribute__((visibility("default"))) const ColumnWriters *vorunColumnWriters(WorkerPoolShare *host)
{
    // The --compress chunks deflate on the program's workers, divided as
    // the program divides them (vorun-convert --jobs).
    joinWorkerPool(host);
    return linkedColumnWriters();
}

} // namespace vorun
