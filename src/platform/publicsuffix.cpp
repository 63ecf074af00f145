// SPDX-License-Identifier: GPL-3.0-or-later
#include "publicsuffix.h"

#include <algorithm>
#include <memory>

#include <libpsl.h>

namespace {

struct PslFree
{
    void operator()(psl_ctx_t* psl) const { psl_free(psl); }
};

// Loaded once for the run: the newer of the system's list and the library's own.
const psl_ctx_t* List()
{
    // The static is built on the first call only. When psl_latest gives nothing, the library's
    // built-in list is used; only the loaded one is owned and freed.
    static const std::unique_ptr<psl_ctx_t, PslFree> latest(psl_latest(nullptr));
    return latest ? latest.get() : psl_builtin();
}

bool IsAddressLiteral(const QString& host)
{
    // A colon marks an IPv6 literal; a name made only of digits and dots is taken as an IPv4
    // literal.
    return host.contains(u':') ||
           std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c == u'.' || c.isDigit(); });
}

} // namespace

QString RegistrableDomain(const QString& host)
{
    if (host.isEmpty() || IsAddressLiteral(host))
        return QString();
    const psl_ctx_t* psl = List();
    if (!psl)
        return QString();
    const QByteArray name = host.toUtf8();
    const char* domain = psl_registrable_domain(psl, name.constData());
    // The library gives null for a public suffix itself or a single label, which becomes an empty
    // string.
    return domain ? QString::fromUtf8(domain) : QString();
}
