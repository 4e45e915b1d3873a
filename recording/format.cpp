/*
 * Turns an error code into its English message through a table indexed by the code.
 */
#include "recording/format.h"

#include <QtGlobal>

namespace vorun {

const char *errorText(int code)
{
    // The entries must stay in the order of ErrorCode, or codes get each other's messages.
    static const char *const texts[] = {
        "",
        QT_TRANSLATE_NOOP("MainWindow", "Wrong file version"),
        QT_TRANSLATE_NOOP("MainWindow", "Can't open file"),
        QT_TRANSLATE_NOOP("MainWindow", "Can't create output file"),
        QT_TRANSLATE_NOOP("MainWindow", "Can't save file"),
        QT_TRANSLATE_NOOP("MainWindow", "Can't remove file"),
        QT_TRANSLATE_NOOP("MainWindow", "Failed to write to file"),
        QT_TRANSLATE_NOOP("MainWindow", "Failed to read file"),
        QT_TRANSLATE_NOOP("MainWindow", "Wrong read length"),
        QT_TRANSLATE_NOOP("MainWindow", "File mapping error"),
        QT_TRANSLATE_NOOP("MainWindow", "Internal file error"),
        QT_TRANSLATE_NOOP("MainWindow", "Wrong number of channels"),
        QT_TRANSLATE_NOOP("MainWindow", "The range holds no records"),
    };
    // EmptyRange is the last entry; a code added after it needs this bound moved too, or it reads
    // as an internal error.
    if (code < 0 || code > EmptyRange)
        return texts[InternalFileError];
    return texts[code];
}

} // namespace vorun
