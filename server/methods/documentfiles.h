#pragma once
// Where the bytes of the published documents live: files of the documents folder, each named by its
// SHA-256, with name, size, hash and description in the table `dosyalar`. The admin command line puts a
// file there; BelgeIndir checks it by size and hash, then sends it from disk as the reply is written.

#include "server/network/replyframe.h"
#include "server/store/store.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace velun::appserver {

// The setting that names the documents folder (an absolute path), set by the first `document add`.
inline const QString kDocumentsFolderKey = QStringLiteral("documents_folder");

// The most bytes a document may have: BelgeIndir answers it in one reply frame, base64 (four characters
// for three bytes), under the frame bound of 64 MiB with 64 KiB left for the rest of the reply.
inline constexpr qint64 kMaxDocumentBytes = (64LL * 1024 * 1024 - 64 * 1024) / 4 * 3;

// The folder the documents of this store are kept in: the setting, or empty when none is set.
QString documentsFolder(store::Store& store);

// The folder a store's documents go to when none is set yet: beside an SQLite file (FILE.belgeler);
// empty for a PostgreSQL store, whose folder must be named (all its servers must reach it).
QString defaultDocumentsFolder(const QString& storeLocation);

// Why a name is no file name a client may save under (Turkish), or empty when it is one: not empty, at
// most 200 characters, no path separator, drive colon or other character a Windows file name may not
// have, no control character, not starting with a dot, a dash or a blank, not ending with a dot or a blank.
QString documentNameProblem(const QString& name);

struct StoredDocumentFile
{
    QString stored; // its name in the folder: the SHA-256 in lower-case hexadecimal
    qint64 size = 0;
    QString sha256;
};

// Copies the file into the folder (created when missing) under its SHA-256, reading it once in blocks,
// never whole into memory, and puts it in place in one step, replacing a file of that name. Throws
// DatabaseError when the file cannot be read, is empty or larger than kMaxDocumentBytes, or cannot be
// written.
StoredDocumentFile storeDocumentFile(const QString& path, const QString& folder);

// The bytes of a document as a stream result, only when the file is there with the size and SHA-256 the
// table keeps: the file is opened and read once in blocks to check them, and stays open; the reply then
// reads it again from that open file, a block at a time as the socket takes it, and checks its SHA-256
// again before the reply's last bytes go (server/network/replyframe.h). A file put in place of it meanwhile
// (`document add` renames a new file over it) does not change what the open file reads; a file cut
// short or written over meanwhile fails that second reading, and the connection closes with the reply
// unfinished. A document kept in the table is read from it. nullptr when there is nothing to send;
// `problem` then says why (for the server's log).
std::unique_ptr<StreamSource> openDocument(store::Store& store, const store::Document& document,
                                           QString* problem = nullptr);

} // namespace velun::appserver
