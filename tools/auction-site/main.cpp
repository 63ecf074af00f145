// SPDX-License-Identifier: GPL-3.0-or-later
#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include "auctionsite.h"

using namespace Qt::StringLiterals;
using namespace auctionsite;

namespace {

// Signal handlers may only write to a descriptor; the event loop reads the other end and quits.
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte to the write end of the socket pair,
// and the event loop does the rest. The byte's value does not matter, because the reader only
// needs its end to become readable.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Creates a connected socket pair and watches its read end with a notifier that app owns. It then
// sends SIGTERM and SIGINT to onTerminate. It returns false if the pair or either handler cannot
// be set up, and main then exits through fail.
bool installTerminationHandler(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    // The lambda reads the waiting byte so the notifier does not fire again for the same signal.
    // It then asks the event loop to quit, so app.exec() in main returns and main's objects go out
    // of scope in the normal way.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts start again instead of failing with
    // EINTR. The empty mask blocks no further signals while the handler runs.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Writes the message to standard error behind the program name and returns 2. Every setup error in
// main exits with status 2 through "return fail(...)".
int fail(const QString& message)
{
    QTextStream(stderr) << "auction-site: " << message << Qt::endl;
    return 2;
}

} // namespace

// Parses and checks the options, then sets up an AuctionSite. After that it either prints the
// auction list and exits, or listens and runs the event loop until SIGTERM or SIGINT makes it
// quit.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"auction-site"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The local auction site that Talvon's tests and demo read."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port on 127.0.0.1; 0 takes a free one."_s, u"n"_s, u"0"_s);
    const QCommandLineOption seedOption(u"seed"_s, u"Seed of the generated auctions."_s, u"n"_s, u"1"_s);
    const QCommandLineOption countOption(u"count"_s, u"Number of auctions."_s, u"n"_s, u"20"_s);
    const QCommandLineOption scaleOption(u"scale"_s, u"Site seconds per real second (60: a second is a minute)."_s,
                                         u"x"_s, u"1"_s);
    const QCommandLineOption offsetOption(u"clock-offset"_s, u"Seconds added to the site's clock."_s, u"secs"_s,
                                          u"0"_s);
    const QCommandLineOption faultOption(u"fault"_s,
                                         u"Fault for every request: none, hang, reset, http500, empty, huge, "
                                         "invalid-bytes, trickle, slow, not-found."_s,
                                         u"mode"_s, u"none"_s);
    const QCommandLineOption itemFaultOption(u"fault-item"_s, u"Fault for one auction (repeatable)."_s,
                                             u"number=mode"_s);
    const QCommandLineOption pathFaultOption(u"fault-path"_s, u"Fault for one path (repeatable)."_s, u"path=mode"_s);
    const QCommandLineOption delayOption(u"delay-ms"_s, u"Duration of the slow and trickle faults."_s, u"ms"_s,
                                         u"4000"_s);
    const QCommandLineOption versionOption(u"latest-version"_s, u"Version the update page announces."_s, u"x.y.z"_s);
    const QCommandLineOption listOption(u"list"_s, u"Print the auctions as number, title, seconds until the end and "
                                                   "bids still to come, tab-separated, and exit."_s);
    const QCommandLineOption tlsCertOption(u"tls-cert"_s,
                                           u"Serve over TLS with this PEM certificate (and its chain)."_s, u"file"_s);
    const QCommandLineOption tlsKeyOption(u"tls-key"_s, u"The PEM private key of --tls-cert."_s, u"file"_s);
    parser.addOptions({tlsCertOption, tlsKeyOption, portOption, seedOption, countOption, scaleOption, offsetOption,
                       faultOption, itemFaultOption, pathFaultOption, delayOption, versionOption, listOption});
    // process handles --help and rejects unknown options before the signal handlers or any socket
    // are set up.
    parser.process(app);
    if (!installTerminationHandler(app))
        return fail(u"cannot install the signal handlers"_s);

    // Each value is parsed with its own ok flag, so a non-number such as "--count abc" is rejected
    // instead of being read as 0. The port is also checked against 65535 because toUInt accepts
    // larger values, so "--port 70000" fails here.
    bool portOk = false, seedOk = false, countOk = false, scaleOk = false, offsetOk = false, delayOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const quint64 seed = parser.value(seedOption).toULongLong(&seedOk);
    const int count = parser.value(countOption).toInt(&countOk);
    const double scale = parser.value(scaleOption).toDouble(&scaleOk);
    const qint64 offset = parser.value(offsetOption).toLongLong(&offsetOk);
    const int delay = parser.value(delayOption).toInt(&delayOk);
    if (!portOk || port > 65535)
        return fail(u"--port needs a number from 0 to 65535"_s);
    if (!seedOk)
        return fail(u"--seed needs a whole number"_s);
    if (!countOk || count < 0)
        return fail(u"--count needs a whole number of at least 0"_s);
    if (!scaleOk || scale <= 0)
        return fail(u"--scale needs a number above 0"_s);
    if (!offsetOk)
        return fail(u"--clock-offset needs a whole number of seconds"_s);
    if (!delayOk || delay < 0)
        return fail(u"--delay-ms needs a whole number of at least 0"_s);

    AuctionSite site;
    // Certificate and key must come together. Giving only one is an error, and giving neither
    // skips setTls.
    if (parser.isSet(tlsCertOption) != parser.isSet(tlsKeyOption))
        return fail(u"--tls-cert and --tls-key go together"_s);
    if (parser.isSet(tlsCertOption)) {
        QString error;
        if (!site.setTls(parser.value(tlsCertOption), parser.value(tlsKeyOption), &error))
            return fail(error);
    }
    // The offset is set before site.now() is read for GenerateAuctions, so the generated auctions
    // are timed against the clock as it stands after the offset.
    site.setClockOffsetSeconds(offset);
    site.setDelayMs(delay);
    site.setAuctions(GenerateAuctions(seed, count, site.now(), scale));
    if (parser.isSet(versionOption))
        site.setLatestVersion(parser.value(versionOption));

    // FaultModeFromName gives an empty optional for a name it does not know, and the message then
    // repeats the bad name. The global mode is set first, and the item and path faults below are
    // set on top of it.
    const auto global = FaultModeFromName(parser.value(faultOption));
    if (!global)
        return fail(u"unknown fault mode "_s + parser.value(faultOption));
    site.setFault(*global);
    // Each entry is split at its last '='. The text before it must parse as a whole number and the
    // text after it must name a mode. For example, "123=hang" gives 123 and hang. "=hang" has eq
    // 0, so the mode is empty and the entry is rejected. "123" has no '=', so eq is -1 and the
    // entry is rejected too.
    for (const QString& entry : parser.values(itemFaultOption)) {
        const qsizetype eq = entry.lastIndexOf(u'=');
        bool ok = false;
        const qint64 number = entry.left(eq).toLongLong(&ok);
        const auto mode = eq > 0 ? FaultModeFromName(QStringView(entry).mid(eq + 1)) : std::nullopt;
        if (!ok || !mode)
            return fail(u"--fault-item needs NUMBER=MODE, not "_s + entry);
        site.setItemFault(number, *mode);
    }
    // This uses the same split at the last '=', so the path itself may contain '=': "/a?b=c=slow"
    // gives path "/a?b=c". The only check on the path is eq > 0, which means it is not empty.
    for (const QString& entry : parser.values(pathFaultOption)) {
        const qsizetype eq = entry.lastIndexOf(u'=');
        const auto mode = eq > 0 ? FaultModeFromName(QStringView(entry).mid(eq + 1)) : std::nullopt;
        if (!mode)
            return fail(u"--fault-path needs PATH=MODE, not "_s + entry);
        site.setPathFault(entry.left(eq), *mode);
    }

    // Prints one tab-separated line per auction: the number, the title, the seconds until the end
    // (negative once it has ended), and bidTimes.size() minus the bids already placed at now. It
    // then exits with 0 without opening a port.
    if (parser.isSet(listOption)) {
        QTextStream out(stdout);
        const QDateTime now = site.now();
        for (const Auction& a : site.auctions())
            out << a.number << '\t' << a.title << '\t' << now.secsTo(a.end) << '\t'
                << a.bidTimes.size() - BidsAt(a, now) << '\n';
        return 0;
    }

    // With port 0 the system chooses a free port.
    if (!site.listen(quint16(port)))
        return fail(u"cannot listen on 127.0.0.1:"_s + QString::number(port));
    // The port actually bound is printed as "PORT n" and flushed at once. Standard output into a
    // pipe is block-buffered, so without the flush a process waiting for this line would not see
    // it.
    std::printf("PORT %u\n", unsigned(site.port()));
    std::fflush(stdout);
    // Runs until the signal lambda calls quit.
    return app.exec();
}
