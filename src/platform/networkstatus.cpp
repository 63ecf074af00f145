// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkstatus.h"

#include <QNetworkInformation>

#include "logging.h"

NetworkStatus::NetworkStatus(QObject* parent)
    : QObject(parent)
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCInfo(lcPlatform) << "no network information backend: a network is assumed";
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    const auto online = [](QNetworkInformation::Reachability reachability) {
        // Only a plain "disconnected" stops the fetches: an unknown state, a local or a captive network may still
        // reach the site, or the site on this machine.
        return reachability != QNetworkInformation::Reachability::Disconnected;
    };
    m_online = online(info->reachability());
    qCInfo(lcPlatform) << "network information from" << info->backendName() << (m_online ? "online" : "offline");
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this, online](auto reachability) {
        if (online(reachability) == m_online)
            return;
        m_online = !m_online;
        qCInfo(lcPlatform) << (m_online ? "the network is back" : "the network is gone");
        emit OnlineChanged(m_online);
    });
}
