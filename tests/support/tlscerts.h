// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

// A private certificate authority, made at test time with the openssl command in a folder of the test's, and
// server certificates it signs (or that sign themselves), current or expired.
class TestCertificates
{
public:
    struct Files
    {
        QString certificate;
        QString key;
    };
    enum class Kind { Signed, SelfSigned, Expired, NotYetValid };

    // Makes the authority in the folder; Ok() tells whether that worked and Error() why not.
    explicit TestCertificates(const QString& folder);
    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

    // The authority's certificate, as a client that trusts it adds it.
    QList<QSslCertificate> Authority() const;
    // A server certificate for the subject alternative names ("IP:127.0.0.1", "DNS:other.example").
    std::optional<Files> Make(const QString& name, const QString& altNames, Kind kind = Kind::Signed);

private:
    bool Run(const QStringList& arguments);

    QString m_folder;
    QString m_error;
};
