// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Takes the program's log messages while it lives, with their category and level, instead of the terminal.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString category;
        QString message;
    };

    LogCapture()
        : m_previous(qInstallMessageHandler(&Take))
    {
        s_current = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages of a category at a level, each in full.
    QStringList Of(const char* category, QtMsgType type) const
    {
        QStringList out;
        for (const Entry& entry : entries) {
            if (entry.type == type && entry.category == QLatin1String(category))
                out.append(entry.message);
        }
        return out;
    }

    QList<Entry> entries;

private:
    static void Take(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current)
            s_current->entries.append({type, QString::fromLatin1(context.category ? context.category : ""), message});
    }

    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous;
};
