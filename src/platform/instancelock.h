// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>

#include <memory>

// One running Talvon per user: a lock file in the runtime folder. A lock left by a killed process is
// taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& lockPath = QString());

    // True when this process holds the lock (no other instance runs).
    bool TryAcquire();
    bool IsHeld() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};
