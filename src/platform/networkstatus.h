// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <optional>

class QSocketNotifier;

// The system's word on whether there is a network at all: the kernel's routing table, read over a route netlink
// socket and followed as routes and links change. There is a network while some table holds a default route that
// can carry traffic (unicast, its link up). Qt's network information would load GLib's networking stack (several
// megabytes) to tell the same. Where the kernel's routes cannot be read, a network is assumed.
class NetworkStatus : public QObject
{
    Q_OBJECT

public:
    explicit NetworkStatus(QObject* parent = nullptr);
    ~NetworkStatus() override;
    // False only while no default route can carry traffic.
    bool Online() const { return m_online; }

signals:
    void OnlineChanged(bool online);

private:
    void OnChange();
    // The routing table read afresh: whether a usable default route exists, or nothing when it cannot be read.
    std::optional<bool> ReadRoutes();

    int m_events = -1;
    int m_queries = -1;
    unsigned m_sequence = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_online = true;
};
