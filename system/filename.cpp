/*
 * Converts file names between bytes and QString without loss under a UTF-8 locale, and leaves
 * other locales to QFile. Decoding checks each sequence itself and escapes bytes that fit none;
 * encoding finds those escapes and puts the bytes back. The functions that look for escapes share
 * one test: a code unit in the escape range that does not follow a high surrogate.
 */
#include "system/filename.h"

#include <QFile>
#include <QTextCodec>

#include <sys/stat.h>

namespace vorun {

namespace {

constexpr ushort kEscapeBase = 0xDC00; // U+DC80..U+DCFF hold the bytes 0x80..0xFF

bool localeIsUtf8()
{
    // Looked up once, so a codec set after the first call has no effect here.
    static const bool utf8 = QTextCodec::codecForLocale()->mibEnum() == 106;
    return utf8;
}

bool isEscape(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
int sequenceLength(const uchar *p, const uchar *end, uint &cp)
{
    const uchar b = p[0];
    int n = 0;
    uint min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // `min` refuses overlong forms: E0 80 80 gives 0, below 0x800. Refusing encoded surrogates
    // also means decoded text has a high surrogate only in a pair, which the escape test relies
    // on.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString decodeFileName(const QByteArray &bytes)
{
    if (!localeIsUtf8())
        return QFile::decodeName(bytes);
    QString out;
    out.reserve(bytes.size());
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = p + bytes.size();
    while (p < end) {
        uint cp = 0;
        const int n = sequenceLength(p, end, cp);
        if (n == 0) {
            // One byte is escaped and the scan resumes at the next: E2 82 41 gives U+DCE2, U+DC82
            // and "A".
            out += QChar(ushort(kEscapeBase + *p));
            ++p;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(ushort(cp));
        }
        p += n;
    }
    return out;
}

QByteArray encodeFileName(const QString &name)
{
    if (!localeIsUtf8() || !hasRawBytes(name))
        return QFile::encodeName(name);
    QByteArray out;
    out.reserve(name.size() * 2);
    int from = 0;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A low surrogate right after a high one is half of a pair, not an
        // escaped byte.
        if (isEscape(c) && !(i > 0 && name.at(i - 1).isHighSurrogate())) {
            // The text since the last escape goes out as UTF-8, then the raw byte: U+DCE9 becomes
            // E9.
            out += name.midRef(from, i - from).toUtf8();
            out += char(c.unicode() - kEscapeBase);
            from = i + 1;
        }
    }
    out += name.midRef(from).toUtf8();
    return out;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString readableFileName(const QString &name)
{
    if (!hasRawBytes(name))
        return name;
    QString out;
    out.reserve(name.size() + 16);
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isEscape(c) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            out += QStringLiteral("\\x%1").arg(c.unicode() - kEscapeBase, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool hasRawBytes(const QString &name)
{
    for (int i = 0; i < name.size(); ++i)
        if (isEscape(name.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            return true;
    return false;
}

} // namespace vorun
