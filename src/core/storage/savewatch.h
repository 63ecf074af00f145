// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

struct AppContext;
class Clock;
class WatchListModel;

// Keeps the open group's file in step with the list: a mark set by every change to what the file holds (rows
// added, removed, rewritten or reordered), and the run of failed saves, told to the user once per run. One
// lives beside each list, as a child of the list model, and the context points at it.
class SaveWatch : public QObject
{
    Q_OBJECT

public:
    SaveWatch(WatchListModel* list, const Clock* clock);

    // The context's watch, made on first use.
    static SaveWatch& For(AppContext& ctx);

    bool Changed() const { return m_changed; }
    // Tick count of the first change not yet saved.
    quint32 ChangedAt() const { return m_changedAt; }
    void Mark();
    void Clear() { m_changed = false; }

    bool Failing() const { return m_failing; }
    const QString& Notice() const { return m_notice; }
    // Records a failed save; true when it starts a new run of failures (the user has not been told yet).
    bool StartFailure(const QString& notice);
    // Ends the run of failures; gives the notice that was shown, if any.
    QString EndFailure();

private:
    const Clock* m_clock = nullptr;
    bool m_changed = false;
    quint32 m_changedAt = 0;
    bool m_failing = false;
    QString m_notice;
};
