#include "FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// The fuzz targets' main in the ordinary build: runs each input of the given
// files and folders once, so that every corpus is replayed under the usual
// sanitizers. A sanitizer report or a broken property ends the process with
// a non-zero status; an input that passes prints nothing.

// Targets that need no set-up leave this undefined.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

QStringList inputFiles(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {path};
    QStringList files;
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

bool replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                           size_t(input.size()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString &path : inputFiles(QString::fromLocal8Bit(argv[i]))) {
            if (!replay(path))
                return 2;
            ++replayed;
        }
    }
    std::printf("%s: %d inputs replayed\n", qPrintable(name), replayed);
    return replayed > 0 ? 0 : 3;
}
