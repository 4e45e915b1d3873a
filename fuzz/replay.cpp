// Runs a fuzz target over files and folders of inputs without libFuzzer:
// the seed corpus and the kept regression inputs, in every build.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (!QFileInfo::exists(arg))
            continue; // a folder git kept no file of
        QStringList files;
        if (QFileInfo(arg).isDir()) {
            const QFileInfoList list = QDir(arg).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &f : list)
                files << f.filePath();
        } else {
            files << arg;
        }
        for (const QString &name : qAsConst(files)) {
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
            ++runs;
        }
    }
    std::printf("%d inputs ran\n", runs);
    return runs > 0 ? 0 : 2;
}
