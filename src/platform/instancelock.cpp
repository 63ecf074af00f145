// SPDX-License-Identifier: GPL-3.0-or-later
#include "instancelock.h"

#include "paths.h"

InstanceLock::InstanceLock(const QString& lockPath)
    : m_lock(
          std::make_unique<QLockFile>(lockPath.isEmpty() ? RuntimePath() + QStringLiteral("/talvon.lock") : lockPath))
{
    // A live process keeps the lock whatever its age; only a dead owner's lock is stale.
    m_lock->setStaleLockTime(0);
}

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
