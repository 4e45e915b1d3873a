#pragma once
// What the window's process does when SIGTERM, SIGHUP or SIGINT ends it (a
// logout, a kill from a terminal): the named temporaries of outputs not yet
// committed are removed, then the process ends as the signal would have
// ended it. SIGXFSZ is ignored: a write past the file size limit fails. Earlier outputs are never touched, since a temporary takes an
// output's name only when it is complete.

namespace vorun {
void installTerminationCleanup();
}
