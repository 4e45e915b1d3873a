// Linked in (the object library vorun_columns_linked), the writers of
// vorun_columns are the program's from its start: no module is looked for.

#include "export/columnwriters.h"

namespace {

[[maybe_unused]] const bool g_provided = (vorun::provideColumnWriters(vorun::linkedColumnWriters()), true);

} // namespace
