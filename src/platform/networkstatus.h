// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The system's word on whether there is a network at all, through Qt's network information where a backend is
// available (NetworkManager, GLib). Without a backend nothing is ever reported and a network is assumed.
class NetworkStatus : public QObject
{
    Q_OBJECT

public:
    explicit NetworkStatus(QObject* parent = nullptr);
    // False only while the system reports itself disconnected.
    bool Online() const { return m_online; }

signals:
    void OnlineChanged(bool online);

private:
    bool m_online = true;
};
