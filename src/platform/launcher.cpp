// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

#include "logging.h"

namespace {

const QString PlatformVariable = QStringLiteral("QT_QPA_PLATFORM");

// The platform variable as the program was started with it: unset, or its value.
std::optional<std::optional<QString>>& StartPlatform()
{
    static std::optional<std::optional<QString>> platform;
    return platform;
}

} // namespace

void Launcher::KeepStartEnvironment()
{
    if (StartPlatform())
        return;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    StartPlatform() = environment.contains(PlatformVariable)
                          ? std::optional<QString>(environment.value(PlatformVariable))
                          : std::optional<QString>();
}

QProcessEnvironment Launcher::ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const auto& platform = StartPlatform()) {
        if (*platform)
            environment.insert(PlatformVariable, **platform);
        else
            environment.remove(PlatformVariable);
    }
    // These belong to this program's own start (Qt takes them out of its environment once used); handed on they
    // could end its start-up notification, or make the window manager's focus-stealing prevention open the
    // browser behind other windows as a stale activation.
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    return environment;
}

Launcher::~Launcher()
{
    // Deleting a QProcess kills its program; a browser the user is reading must stay, so these are let go
    // (and kept where they can still be found, not lost).
    static auto* const outliving = new QList<QProcess*>;
    for (QProcess* process : std::as_const(m_running)) {
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        outliving->append(process);
    }
}

bool Launcher::Start(const QString& program, const QString& argument)
{
    const QString path = program.trimmed();
    if (path.isEmpty())
        return false;
    auto* process = new QProcess;
    process->setProcessEnvironment(ChildEnvironment());
    // The program's own messages still reach the terminal; only its failure is told to the user as well.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_running.append(process);
    QObject::connect(process, &QProcess::finished, process, [this, process, path](int code, QProcess::ExitStatus how) {
        m_running.removeOne(process);
        process->deleteLater();
        // A program ended by a signal was closed by someone; only an error exit counts as a failure.
        if (how == QProcess::NormalExit && code != 0)
            Fail(QStringLiteral("The browser \"%1\" failed (exit code %2)").arg(path).arg(code));
    });
    // An empty address starts the browser with no argument at all.
    process->start(path, argument.isEmpty() ? QStringList() : QStringList{argument});
    if (!process->waitForStarted(5000)) {
        m_running.removeOne(process);
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        delete process;
        Fail(QStringLiteral("Could not start the browser \"%1\"").arg(path));
        return false;
    }
    process->closeWriteChannel();
    return true;
}

void Launcher::Fail(const QString& text)
{
    qCWarning(lcUi).noquote() << text;
    if (m_onFailure)
        m_onFailure(text);
}
