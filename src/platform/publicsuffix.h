// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The part of a host name that one owner registered ("cgi.shop.co.uk" gives "shop.co.uk"), read from the Public
// Suffix List that the system keeps up to date (its built-in copy when the system's is older or missing). Empty for
// a public suffix itself ("co.uk"), a single label and an address literal. The host is expected in lower case.
QString RegistrableDomain(const QString& host);
