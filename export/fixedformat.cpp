#include "export/fixedformat.h"

#include <QByteArray>
#include <QString>
#include <cstring>

namespace vorun {

// Reference implementation; the fast one replaces it.
char *formatFixed4(double v, char *out)
{
    const QByteArray b = QString::number(v, 'f', 4).toLatin1();
    std::memcpy(out, b.constData(), size_t(b.size()));
    return out + b.size();
}

} // namespace vorun
