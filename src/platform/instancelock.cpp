// SPDX-License-Identifier: GPL-3.0-or-later
#include "instancelock.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "paths.h"

namespace {

// What a second start sends; anything else on the socket is ignored.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");

} // namespace

InstanceLock::InstanceLock(const QString& lockPath)
    : m_lock(
          std::make_unique<QLockFile>(lockPath.isEmpty() ? RuntimePath() + QStringLiteral("/talvon.lock") : lockPath))
    , m_socketPath(m_lock->fileName() + QStringLiteral(".socket"))
{
    // A live process keeps the lock whatever its age; only a dead owner's lock is stale.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::TryAcquire()
{
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

bool InstanceLock::IsHeld() const
{
    return m_lock->isLocked();
}

void InstanceLock::ListenForOtherStarts(std::function<void()> show)
{
    if (!m_lock->isLocked() || m_server)
        return;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder listens, so a socket file left here was left by a dead holder.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        m_server.reset();
        return;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this, show = std::move(show)] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, show] {
                if (socket->bytesAvailable() < ShowRequest.size())
                    return;
                if (socket->read(ShowRequest.size()) == ShowRequest)
                    show();
                socket->disconnectFromServer();
            });
        }
    });
}

bool InstanceLock::AskRunningToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(ShowRequest);
    const bool sent = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return sent;
}
