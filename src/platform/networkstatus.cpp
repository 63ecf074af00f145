// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkstatus.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "logging.h"

namespace {

// Long enough for any answer of the kernel, which answers at once; only a lost answer would wait this long.
constexpr int AnswerLimitMs = 1000;

int OpenRouteSocket(unsigned groups)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A default route that can carry traffic: to everywhere, unicast, its link not down.
bool IsUsableDefault(const nlmsghdr* header)
{
    if (header->nlmsg_type != RTM_NEWROUTE || header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return false;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    return route->rtm_dst_len == 0 && route->rtm_type == RTN_UNICAST &&
           (route->rtm_flags & (RTNH_F_LINKDOWN | RTNH_F_DEAD)) == 0;
}

} // namespace

NetworkStatus::NetworkStatus(QObject* parent)
    : QObject(parent)
{
    // Subscribed before the first reading, so that no change falls between the two.
    m_events = OpenRouteSocket(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE);
    m_queries = OpenRouteSocket(0);
    const std::optional<bool> online = m_events < 0 || m_queries < 0 ? std::nullopt : ReadRoutes();
    if (!online) {
        qCInfo(lcPlatform) << "the routing table cannot be read: a network is assumed";
        return;
    }
    m_online = *online;
    qCInfo(lcPlatform) << "network from the routing table:" << (m_online ? "online" : "offline");
    m_notifier = new QSocketNotifier(m_events, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetworkStatus::OnChange);
}

NetworkStatus::~NetworkStatus()
{
    delete m_notifier;
    if (m_events >= 0)
        ::close(m_events);
    if (m_queries >= 0)
        ::close(m_queries);
}

void NetworkStatus::OnChange()
{
    // The messages only say that something changed: they are drained and the table read whole, which also covers
    // messages the kernel dropped when the socket's buffer was full.
    char buffer[8192];
    while (::recv(m_events, buffer, sizeof buffer, 0) > 0 || errno == ENOBUFS) {
    }
    const std::optional<bool> online = ReadRoutes();
    if (!online || *online == m_online)
        return;
    m_online = *online;
    qCInfo(lcPlatform) << (m_online ? "the network is back" : "the network is gone");
    emit OnlineChanged(m_online);
}

std::optional<bool> NetworkStatus::ReadRoutes()
{
    struct
    {
        nlmsghdr header;
        rtmsg route;
    } request = {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++m_sequence;
    request.route.rtm_family = AF_UNSPEC;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_queries, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    bool usable = false;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        pollfd waiting = {m_queries, POLLIN, 0};
        if (::poll(&waiting, 1, AnswerLimitMs) <= 0)
            return std::nullopt;
        const ssize_t got = ::recv(m_queries, buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return std::nullopt;
        }
        auto length = static_cast<unsigned>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            // What is left of an earlier reading that ran out of time.
            if (header->nlmsg_seq != m_sequence)
                continue;
            if (header->nlmsg_type == NLMSG_DONE)
                return usable;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            usable = usable || IsUsableDefault(header);
        }
    }
}
