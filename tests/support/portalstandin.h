// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

// The portal's request objects: Close gives an inhibition back. One object answers on every request path.
class PortalRequest : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    int closes = 0;
    // Every call and close in order: "inhibit <path> <reason>" and "close <path>".
    QStringList* log = nullptr;

public slots:
    void Close()
    {
        ++closes;
        if (log)
            log->append(QStringLiteral("close ") + message().path());
    }
};

// The desktop portal's Inhibit: keeps each call's flags and reason and answers with a request object, on the path
// the caller's handle_token names as a real portal does. Set to refuse, it answers the request with a non-zero
// response, as a portal does when the user or the desktop says no.
class PortalInhibit : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit PortalInhibit(QDBusConnection bus)
        : m_bus(bus)
    {
        request.log = &log;
    }
    QList<uint> flags;
    QStringList reasons;
    QStringList log;
    PortalRequest request;
    bool refuse = false;

public slots:
    QDBusObjectPath Inhibit(const QString&, uint flagsGiven, const QVariantMap& options)
    {
        flags.append(flagsGiven);
        const QString reason = options.value(QStringLiteral("reason")).toString();
        reasons.append(reason);
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString path = token.isEmpty()
                                 ? QStringLiteral("/org/freedesktop/portal/desktop/request/talvon/%1").arg(flags.size())
                                 : QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                       .arg(message().service().mid(1).replace(u'.', u'_'), token);
        log.append(QStringLiteral("inhibit ") + path + u' ' + reason);
        if (refuse) {
            // The answer comes after the call's reply, as from a portal that asked the user.
            QTimer::singleShot(0, this, [this, path] {
                QDBusMessage response = QDBusMessage::createSignal(
                    path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << uint(2) << QVariantMap();
                m_bus.send(response);
            });
        } else {
            m_bus.registerObject(path, &request, QDBusConnection::ExportAllSlots);
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};
