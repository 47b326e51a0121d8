/*
 * Admin subcommands for client releases: setting the client version kept in the store, with an
 * optional signed-installer publish, generating a key pair and printing the stored version.
 * versionSet checks all of its arguments before it opens the store. It writes the version setting
 * only after the installer step has returned, so a failed publish leaves the old version in place.
 */
#include "server/admin/admincommands.h"
#include "server/admin/installersign.h"
#include "server/dispatch/access.h"

#include <QDir>
#include <QFileInfo>

namespace velun::appserver::admin {

int Admin::versionSet(const Options& o)
{
    // The version is the single positional argument; the installer options are all named.
    if (o.positional.size() != 1)
        throw UsageError{QStringLiteral("version set --db DOSYA SÜRÜM [--installer KURULUM-DOSYASI --key "
                                        "GİZLİ-ANAHTAR --to İNDİRME-KLASÖRÜ] bekleniyor")};
    bool ok = false;
    const int version = o.positional.first().toInt(&ok);
    // Rejects text that toInt cannot parse, such as "abc" or "2.5", and also rejects zero and
    // negative numbers.
    if (!ok || version < 1)
        throw UsageError{QStringLiteral("Sürüm pozitif bir tam sayı olmalı: %1").arg(o.positional.first())};
    // Any one of the three options selects the installer path, and then all three are required. A
    // partial set fails in required() before the store is opened.
    const bool withInstaller = o.has(QStringLiteral("--installer")) || o.has(QStringLiteral("--key")) ||
                               o.has(QStringLiteral("--to"));
    QString installer, key, folder;
    if (withInstaller) {
        installer = required(o, QStringLiteral("--installer"), QStringLiteral("KURULUM-DOSYASI"));
        key = required(o, QStringLiteral("--key"), QStringLiteral("GİZLİ-ANAHTAR"));
        folder = required(o, QStringLiteral("--to"), QStringLiteral("İNDİRME-KLASÖRÜ"));
    }
    const auto db = openStore(o, false);
    // The installer goes in place before the clients are told: a client that sees the new
    // version finds its installer and signature already there.
    if (withInstaller) {
        publishInstaller(installer, readSecretKeyFile(key), folder);
        m_out << QStringLiteral("Kurulum dosyası yerinde: %1 (imzası %2)\n")
                     .arg(QDir(folder).filePath(u"exe/"_qs + kInstallerName),
                          QDir(folder).filePath(u"exe/"_qs + kInstallerName + kSignatureSuffix));
    }
    // Stored as decimal text, so version 12 becomes the setting value "12".
    db->setSetting(store::kClientVersionKey, QString::number(version));
    m_out << QStringLiteral("İstemci sürümü: %1\n").arg(version);
    return 0;
}

int Admin::keygen(const Options& o)
{
    noPositional(o);
    const QString publicFile = required(o, QStringLiteral("--public"), QStringLiteral("AÇIK-ANAHTAR"));
    const QString secretFile = required(o, QStringLiteral("--secret"), QStringLiteral("GİZLİ-ANAHTAR"));
    // Both paths are checked before a key pair is generated, so an existing file in either place
    // stops the command before anything is written.
    for (const QString& f : {publicFile, secretFile}) {
        if (QFileInfo::exists(f))
            throw VelunError(QStringLiteral("Dosya zaten var, üzerine yazılmaz: %1").arg(f));
    }
    writeKeyFiles(generateKeyPair(), publicFile, secretFile);
    m_out << QStringLiteral("Anahtar çifti yazıldı: %1 (açık), %2 (gizli)\n").arg(publicFile, secretFile);
    return 0;
}

int Admin::versionShow(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    // Reads the version through clientVersion on the opened store.
    m_out << clientVersion(*db) << u'\n';
    return 0;
}

} // namespace velun::appserver::admin
