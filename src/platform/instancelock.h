// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// One running Talvon per user: a lock file in the runtime folder. A lock left by a killed process is
// taken over. Beside it, the holder listens on a local socket so that a second start can ask it to show
// its window.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& lockPath = QString());
    ~InstanceLock();

    // True when this process holds the lock (no other instance runs).
    bool TryAcquire();
    bool IsHeld() const;

    // While the lock is held: `show` runs whenever another start asks for the running window.
    void ListenForOtherStarts(std::function<void()> show);
    // From a start that did not get the lock: asks the running instance to show its window. False when
    // nobody answered.
    bool AskRunningToShow() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};
