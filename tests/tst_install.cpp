// SPDX-License-Identifier: GPL-3.0-or-later
// The install into a staging folder: every file a desktop needs is in place, and the desktop entry and the
// AppStream metainfo pass their validators, and the Price History module is where the program looks for it and
// loads into it.
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesInPlace_data();
    void filesInPlace();
    void validators_data();
    void validators();
    void iconSizes();
    void modules_data();
    void modules();

private:
    QTemporaryDir m_stage;
    QString m_prefix;
};

namespace {

// Runs a program to its end; its output on failure.
QString Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return u"did not finish: "_s + program;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAll()) + u" (exit code "_s + QString::number(process.exitCode()) +
               u')';
    return QString();
}

} // namespace

void TestInstall::initTestCase()
{
    QVERIFY(m_stage.isValid());
    // The build folder is where the program was built; install from it as a package build would, into
    // /usr under a staging folder.
    const QString buildDir = QFileInfo(QStringLiteral(TALVON_BINARY)).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DESTDIR"_s, m_stage.path());
    const QString failure = Run(u"cmake"_s, {u"--install"_s, buildDir, u"--prefix"_s, u"/usr"_s}, env);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_prefix = m_stage.path() + u"/usr"_s;
}

void TestInstall::filesInPlace_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("program") << u"bin/talvon"_s;
    // The program looks for its sound in ../share/talvon from its own folder.
    QTest::newRow("alert sound") << u"share/talvon/alert.wav"_s;
    QTest::newRow("desktop entry") << u"share/applications/org.talvon.Talvon.desktop"_s;
    QTest::newRow("metainfo") << u"share/metainfo/org.talvon.Talvon.metainfo.xml"_s;
    QTest::newRow("scalable icon") << u"share/icons/hicolor/scalable/apps/org.talvon.Talvon.svg"_s;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = u"share/icons/hicolor/%1x%1/apps/org.talvon.Talvon.png"_s.arg(size);
        QTest::newRow(qPrintable(path)) << path;
    }
}

void TestInstall::filesInPlace()
{
    QFETCH(QString, path);
    const QFileInfo file(m_prefix + u'/' + path);
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
    if (path == u"bin/talvon")
        QVERIFY(file.isExecutable());
}

void TestInstall::validators_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop-file-validate")
        << u"desktop-file-validate"_s << QStringList{u"share/applications/org.talvon.Talvon.desktop"_s};
    QTest::newRow("appstreamcli") << u"appstreamcli"_s
                                  << QStringList{u"validate"_s, u"--no-net"_s,
                                                 u"share/metainfo/org.talvon.Talvon.metainfo.xml"_s};
}

void TestInstall::validators()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    if (QStandardPaths::findExecutable(program).isEmpty())
        QFAIL(qPrintable(program + u" is missing: scripts/setup installs it"_s));
    QStringList absolute = arguments;
    absolute.last() = m_prefix + u'/' + arguments.last();
    const QString failure = Run(program, absolute);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestInstall::iconSizes()
{
    // Each PNG is the size its folder says, as icon themes require.
    const QDir hicolor(m_prefix + u"/share/icons/hicolor"_s);
    const QStringList folders = hicolor.entryList({u"*x*"_s}, QDir::Dirs);
    QVERIFY(!folders.isEmpty());
    for (const QString& folder : folders) {
        QImageReader reader(hicolor.filePath(folder + u"/apps/org.talvon.Talvon.png"_s));
        const int size = folder.section(u'x', 0, 0).toInt();
        QCOMPARE(reader.size(), QSize(size, size));
    }
}

void TestInstall::modules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<bool>("usesProgram");
    QTest::newRow("Price History window") << u"talvon_pricehistory.so"_s << QByteArray("Qt6Charts") << true;
    QTest::newRow("alert sound") << u"talvon_sound.so"_s << QByteArray("Qt6Multimedia") << false;
}

void TestInstall::modules()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, library);
    QFETCH(bool, usesProgram);
    const QString program = m_prefix + u"/bin/talvon"_s;
    const QFileInfo module(QDir::cleanPath(m_prefix + u"/bin/"_s + QStringLiteral(TALVON_MODULE_DIR_FROM_BINDIR) +
                                           u"/"_s + file));
    QVERIFY2(module.isFile(), qPrintable(module.filePath()));
    QVERIFY(module.filePath().startsWith(m_prefix + u"/lib"_s));

    // Only the module needs its library; the program starts without it.
    QProcess objdump;
    objdump.start(u"objdump"_s, {u"-p"_s, program});
    QVERIFY(objdump.waitForFinished(60000));
    const QByteArray headers = objdump.readAllStandardOutput();
    QVERIFY(headers.contains("NEEDED"));
    QVERIFY(!headers.contains(library));

#if defined(__SANITIZE_ADDRESS__)
    // A preloaded module would come before the AddressSanitizer runtime, which it refuses; tst_x11_menus loads the
    // module into the program as the program does.
    return;
#endif
    // Loaded into the installed program with every symbol bound at once, as the program loads it, the module finds
    // all it takes from the program and its own libraries: the loader stops before main (exit code 127, "symbol
    // lookup error") when it does not. With no platform plugin to be had, the program ends at its first Qt step.
    // Loaded into another program, the same module fails, which shows the check can fail.
    const auto run = [&](const QString& binary) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LD_PRELOAD"_s, module.filePath());
        env.insert(u"LD_BIND_NOW"_s, u"1"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"no-such-platform"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binary, {});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return u"did not end"_s;
        }
        const QString output = QString::fromLocal8Bit(process.readAll());
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 127 ? u"127 "_s + output : output;
    };
    const QString inProgram = run(program);
    QVERIFY2(!inProgram.startsWith(u"127"_s) && !inProgram.contains(u"symbol lookup error"_s), qPrintable(inProgram));
    QVERIFY2(inProgram.contains(u"no-such-platform"_s), qPrintable(inProgram));
    if (!usesProgram)
        return;
    const QString elsewhere = run(QStandardPaths::findExecutable(u"true"_s));
    QVERIFY2(elsewhere.startsWith(u"127"_s) && elsewhere.contains(u"symbol lookup error"_s), qPrintable(elsewhere));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
