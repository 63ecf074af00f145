// SPDX-License-Identifier: GPL-3.0-or-later
// The group-name file, read from disk the way the caption and the group manager read it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "core/storage/groupnames.h"
#include "fuzzinput.h"

namespace {

// The file the inputs are written to, removed when the run ends.
struct ScratchFile
{
    QString path =
        QDir::tempPath() + QStringLiteral("/talvon-fuzz-grp-") + QString::number(QCoreApplication::applicationPid());
    ~ScratchFile() { QFile::remove(path); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    const QString& path = scratch.path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    const QStringList names = ReadGroupNames(path);
    for (int k = 1; k <= names.size() + 1; ++k)
        (void)ReadGroupName(path, k);
    // The manager writes the names it read back into the file.
    (void)PackGroupNames(names);
    return 0;
}
