// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/demo as a user without a desktop session runs it: a virtual display, a private session bus and a
// notification service are started for Talvon, and when Talvon ends every process the demo started ends too.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

struct Started
{
    qint64 pid;
    QString program;
};

// The processes whose environment holds the mark: everything the demo started, whatever became of its parent.
QList<Started> Marked(const QByteArray& mark)
{
    QList<Started> found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile environment(u"/proc/"_s + entry + u"/environ"_s);
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(mark))
            continue;
        // A process already ended but not yet waited for by its parent has gone as far as it can.
        QFile status(u"/proc/"_s + entry + u"/stat"_s);
        if (status.open(QIODevice::ReadOnly) && status.readAll().split(' ').value(2) == "Z")
            continue;
        found.append({pid, QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s).section(u'/', -1)});
    }
    return found;
}

QStringList Programs(const QList<Started>& processes)
{
    QStringList programs;
    for (const Started& process : processes)
        programs.append(process.program);
    programs.sort();
    return programs;
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void endsEverythingItStarted();
};

void TestDemo::endsEverythingItStarted()
{
    const QByteArray mark = "TALVON_DEMO_TEST_MARK=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    env.insert(u"DEMO_BUILD_DIR"_s, QStringLiteral(TALVON_BUILD_DIR));
    env.insert(QString::fromLatin1(mark.split('=').first()), QString::fromLatin1(mark.split('=').last()));
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(u"bash"_s, {QStringLiteral(TALVON_SOURCE_DIR "/scripts/demo")});
    QVERIFY(demo.waitForStarted(10000));

    // Talvon on its display, with the site, the display, the bus and the notification service around it.
    qint64 talvon = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<Started> running = Marked(mark);
            for (const Started& process : running) {
                if (process.program == u"talvon"_s)
                    talvon = process.pid;
            }
            return talvon != 0 && Programs(running).contains(u"dunst"_s);
        }(),
        30000);
    const QStringList running = Programs(Marked(mark));
    for (const QString& program : {u"auction-site"_s, u"Xvfb"_s, u"dbus-daemon"_s, u"dunst"_s})
        QVERIFY2(running.contains(program), qPrintable(running.join(u' ')));

    // The user closes Talvon; the demo ends, and so does everything it started.
    QTest::qWait(1000); // the start-up has finished
    QCOMPARE(::kill(static_cast<pid_t>(talvon), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(demo.state() == QProcess::NotRunning, 30000);
    const QByteArray output = demo.readAll();
    // The throw-away profile the demo names is kept for the user to look at; the test has no use for it.
    const QString profile = QString::fromLocal8Bit(output).section(u"Profile: "_s, 1).section(u'\n', 0, 0);
    if (profile.startsWith(u"/tmp/talvon-demo."_s))
        QDir(profile).removeRecursively();
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, output.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(Marked(mark).isEmpty(), qPrintable(Programs(Marked(mark)).join(u' ')), 10000);
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
