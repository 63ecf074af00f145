// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

#include "logging.h"

namespace {

std::optional<QProcessEnvironment>& StartEnvironment()
{
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

} // namespace

void Launcher::KeepStartEnvironment()
{
    if (!StartEnvironment())
        StartEnvironment() = QProcessEnvironment::systemEnvironment();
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
    if (StartEnvironment())
        process->setProcessEnvironment(*StartEnvironment());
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
