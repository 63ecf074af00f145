// SPDX-License-Identifier: GPL-3.0-or-later
#include "tlscerts.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// Small elliptic-curve keys: made in milliseconds, where RSA keys take a noticeable part of a test's time.
const QStringList NewKey = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // True only when the file opened, was truncated and took every byte.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

// The authority is self-signed for two days and marked CA:TRUE with keyCertSign, so openssl ca can
// sign leaves with it. Failure shows only in m_error through Run.
TestCertificates::TestCertificates(const QString& folder)
    : m_folder(folder + u'/')
{
    Run(QStringList{u"req"_s, u"-x509"_s} + NewKey +
        QStringList{u"-keyout"_s, m_folder + u"ca.key"_s, u"-out"_s, m_folder + u"ca.pem"_s, u"-subj"_s,
                    u"/CN=Talvon Test Authority"_s, u"-days"_s, u"2"_s, u"-addext"_s,
                    u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s});
}

QList<QSslCertificate> TestCertificates::Authority() const
{
    // Reads ca.pem again on each call; the list is empty if the file is missing.
    return QSslCertificate::fromPath(m_folder + u"ca.pem"_s, QSsl::Pem);
}

std::optional<TestCertificates::Files> TestCertificates::Make(const QString& name, const QString& altNames, Kind kind)
{
    // The files are named after the name, so making the same name twice overwrites the earlier
    // pair. A self-signed certificate needs one req call that carries its alternative names.
    const Files files{m_folder + name + u".pem"_s, m_folder + name + u".key"_s};
    if (kind == Kind::SelfSigned) {
        if (!Run(QStringList{u"req"_s, u"-x509"_s} + NewKey +
                 QStringList{u"-keyout"_s, files.key, u"-out"_s, files.certificate, u"-subj"_s, u"/CN="_s + name,
                             u"-days"_s, u"2"_s, u"-addext"_s, u"subjectAltName="_s + altNames}))
            return std::nullopt;
        return files;
    }
    const QString csr = m_folder + name + u".csr"_s;
    if (!Run(QStringList{u"req"_s, u"-new"_s} + NewKey +
             QStringList{u"-keyout"_s, files.key, u"-out"_s, csr, u"-subj"_s, u"/CN="_s + name}))
        return std::nullopt;
    // "openssl ca" is the one that takes any start and end date, an expired one included; it wants a small
    // database of its own.
    const QString config = m_folder + name + u".cnf"_s;
    // Only the common name is required by the policy. unique_subject=no lets one subject be signed
    // again, and the leaf section adds CA:FALSE and the alternative names.
    const QByteArray text = "[ca]\ndefault_ca = test\n[test]\ndatabase = " + (m_folder + name).toUtf8() +
                            ".index\nnew_certs_dir = " + m_folder.toUtf8() +
                            "\nserial = " + (m_folder + name).toUtf8() +
                            ".serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\nx509_extensions = leaf\n"
                            "[any]\ncommonName = supplied\n[leaf]\nbasicConstraints = CA:FALSE\nsubjectAltName = " +
                            altNames.toUtf8() + "\n";
    // Each call starts the name's index empty and its serial at 1000 (hex), so earlier signings
    // under that name cannot clash.
    if (!WriteText(config, text) || !WriteText(m_folder + name + u".index"_s, QByteArray()) ||
        !WriteText(m_folder + name + u".serial"_s, "1000\n")) {
        m_error = u"cannot write the files of openssl ca in "_s + m_folder;
        return std::nullopt;
    }
    QStringList arguments{u"ca"_s,
                          u"-batch"_s,
                          u"-notext"_s,
                          u"-config"_s,
                          config,
                          u"-cert"_s,
                          m_folder + u"ca.pem"_s,
                          u"-keyfile"_s,
                          m_folder + u"ca.key"_s,
                          u"-in"_s,
                          csr,
                          u"-out"_s,
                          files.certificate};
    // Expired gets a validity window wholly in the past, and NotYetValid one far in the future.
    // Signed gets two days from now.
    if (kind == Kind::Expired)
        arguments += {u"-startdate"_s, u"20200101000000Z"_s, u"-enddate"_s, u"20200201000000Z"_s};
    else if (kind == Kind::NotYetValid)
        arguments += {u"-startdate"_s, u"20990101000000Z"_s, u"-enddate"_s, u"20990201000000Z"_s};
    else
        arguments += {u"-days"_s, u"2"_s};
    if (!Run(arguments))
        return std::nullopt;
    return files;
}

bool TestCertificates::Run(const QStringList& arguments)
{
    QProcess openssl;
    // Channels are merged so the recorded error carries openssl's own complaint.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s, arguments);
    // This fails on a start failure, a crash, a non-zero exit or a run over 30 s. m_error is never
    // cleared, so Ok() stays false after any failure, including one in Make.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = u"openssl "_s + arguments.first() + u" failed: "_s + QString::fromLocal8Bit(openssl.readAll()) +
                  openssl.errorString();
        return false;
    }
    return true;
}
