#pragma once
// File names as the system stores them: bytes. A name that is not valid in
// the locale's encoding (a Cyrillic name in cp1251 from a Windows archive
// under a UTF-8 locale) still has to be opened, listed and printed exactly,
// so every name the core opens goes through these two functions instead of
// the toolkit's lossy conversion.
//
// Under a UTF-8 locale a byte that is not part of a valid sequence becomes
// the lone surrogate U+DC00 + byte and turns back into that byte, so
// encodeFileName(decodeFileName(b)) == b for any b. Valid names give the
// same strings as QFile::decodeName / encodeName.

#include <QByteArray>
#include <QString>

namespace vorun {

QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(const QString &name);

// True when `path` names a folder (or a link to one), looked up by its bytes.
bool isFolder(const QString &path);

// True when the name holds bytes that the locale's encoding cannot show
// (decodeFileName escaped them).
bool hasRawBytes(const QString &name);

// The name as text any reader shows: each byte that decodeFileName escaped
// is written as \xNN (two lower-case hex digits), the rest as it is.
QString readableFileName(const QString &name);

} // namespace vorun
