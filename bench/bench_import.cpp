// SPDX-License-Identifier: GPL-3.0-or-later
// Import of a large CSV file on the offscreen platform: a generated 50 MB file of auction numbers, numbers with
// more fields, quoted fields over two lines and junk, read into an empty list. Time from the command to its
// result, and the most memory the import took above what the program held before it.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <ctime>

#include "benchtable.h"
#include "core/commands/csvtransfer.h"
#include "coreharness.h"

namespace {

constexpr qint64 FileBytes = 50 * 1000 * 1000;
constexpr int Rounds = 3;

// Resident memory (VmRSS) or its peak (VmHWM) in kilobytes.
qint64 StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the peak start again from what is resident now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void WriteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_import: %s cannot be written\n", qPrintable(path));
        return;
    }
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 i = 0; written < FileBytes; ++i) {
        const QByteArray number = QByteArray::number(140000000000LL + i);
        switch (i % 10) {
        case 0:
        case 1:
            chunk += number + ",\"Lamp, brass " + QByteArray::number(i) + "\",12.50,3\r\n";
            break;
        case 2:
            chunk += "\"" + number + "\",\"two\r\nlines\"\r\n";
            break;
        case 3:
            chunk += "not a number " + QByteArray::number(i) + "\r\n";
            break;
        default:
            chunk += number + "\r\n";
            break;
        }
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("numbers.csv"));
    WriteFile(path);
    const double megabytes = QFile(path).size() / 1e6;

    QList<double> times;
    QList<double> cpu;
    QList<double> above;
    ImportResult result;
    for (int round = 0; round < Rounds; ++round) {
        CoreHarness h;
        const qint64 before = StatusKb("VmRSS:");
        ResetPeak();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = CpuMs();
        result = ImportNumbers(h.ctx, path);
        times.append(timer.nsecsElapsed() / 1e6);
        cpu.append(CpuMs() - cpuStart);
        above.append((StatusKb("VmHWM:") - before) / 1024.0);
        if (h.list.RowCount() != 100)
            std::fprintf(stderr, "bench_import: the list holds %d rows\n", h.list.RowCount());
    }
    if (qEnvironmentVariableIsSet("BENCH_PARTS"))
        std::fprintf(stderr, "%s\n", qPrintable(ImportSummary(result)));
    const QByteArray what = "Import of a " + QByteArray::number(megabytes, 'f', 0) + " MB CSV file";
    TableRow(what.constData(),
             (QByteArray::number(Median(times) / 1000, 'f', 2) + " s (processor " +
              QByteArray::number(Median(cpu) / 1000, 'f', 2) + " s)")
                 .constData(),
             "goal: 2 s");
    TableRow((what + ", memory above the program's own").constData(),
             (QByteArray::number(Median(above), 'f', 1) + " MB").constData(), "goal: 100 MB");
    return 0;
}
