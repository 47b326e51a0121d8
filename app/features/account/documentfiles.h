#pragma once
// Where a downloaded document goes: the name the server gives it made safe for the user's folder,
// the folder itself (the desktop, else the documents folder, else the home folder), the save, and
// the progress line the download window shows.

#include "protocol/errors.h"

#include <QByteArray>
#include <QString>

namespace velun {

// The file name a document named adi by the server is saved under. Only the last part of a path
// counts (folders, "..", a drive letter are dropped); control and invisible format characters are
// dropped; characters no file system takes (< > : " | ? *) become "_"; leading dots, dashes and blanks
// and trailing dots and blanks go, so the file is never hidden nor read as a program option; a device
// name of Windows (CON, NUL, COM1, ...) gets a leading "_"; a name longer than 200 bytes in UTF-8 is
// shortened before its extension. What is left is never empty: "belge" stands in for a name with
// nothing readable (with the extension, when there was one).
QString SafeDocumentName(const QString& adi);

// The folder downloads go to: the user's desktop folder; where there is none, the documents
// folder; where there is none either, the home folder.
QString DownloadFolder();

// A document could not be written. Its class name is what the download window shows.
class DocumentSaveError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EFCreateError"); }
};

// Writes bytes as folder + "/" + SafeDocumentName(adi), replacing a file of that name (a link of that
// name is replaced, never followed). The file appears whole or not at all. Returns its path; throws
// DocumentSaveError.
QString SaveDocument(const QString& folder, const QString& adi, const QByteArray& bytes);

// "Bilgi: %" + percent + "  İndirilen: " + received + "/" + size + " Mb": the percent
// (received × 100) integer-divided by size, the two sizes in megabytes with two decimals and the
// user's decimal separator, no grouping.
QString DownloadProgressText(qint64 received, qint64 size);

} // namespace velun
