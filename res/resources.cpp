#include "res/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void initResourcesOnce()
{
    Q_INIT_RESOURCE(res);
}

namespace vorun {
void initResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
}
