/*
 * Turns a file name sent by the server into one a local folder accepts, and writes a downloaded
 * document under it. SafeDocumentName works in a fixed order. lastPart keeps the final path
 * segment, a drive prefix is cut, and each code point is dropped, replaced with "_" or kept.
 * trimEnds then strips the ends, device names get a leading "_", and fitLength caps the UTF-8
 * length. SaveDocument joins that name to a folder, usually from DownloadFolder, and writes
 * through QSaveFile. DownloadProgressText formats the download window's progress line.
 */
#include "app/features/account/documentfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace velun {
namespace {

// Below every file system's 255 bytes, with room for the temporary suffix of the save.
constexpr qsizetype kMaxNameBytes = 200;
// A longer "extension" is part of the name ("rapor.2024 yılı fiyat listesi").
constexpr qsizetype kMaxExtensionLength = 16;

// Used whenever the cleaned name, or the stem left after shortening, comes out empty.
const QString kStandIn = QStringLiteral("belge");

// These characters vanish outright, while forbidden ones become "_". They include controls such as
// a newline, format characters such as a zero-width joiner, and surrogate code points.
bool isDropped(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned ||
           category == QChar::Other_PrivateUse || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The nine characters Windows rejects in a name. Slash and backslash are listed even though
// lastPart has already split on them.
bool isForbidden(char32_t c)
{
    return c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'|' || c == U'?' || c == U'*' ||
           c == U'/' || c == U'\\';
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// The last part of a path that names something ("a/b/.." names b).
QString lastPart(const QString& adi)
{
    // Backslashes count as separators too, so a Windows-style path splits the same way. Segments
    // are checked from the end, and a blank, "." or ".." segment is skipped: "a/b/.." yields "b",
    // "/.." yields an empty string. The chosen segment is returned untrimmed; trimEnds handles its
    // blanks later.
    QString path = adi;
    path.replace(u'\\', u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        const QString part = it->trimmed();
        if (!part.isEmpty() && part != u"." && part != u"..")
            return *it;
    }
    return {};
}

// Leading dots, dashes and blanks are removed, but only trailing dots and blanks, so a trailing
// dash stays; " -.rapor. " becomes "rapor".
QString trimEnds(QString name)
{
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start] == u'-' || isBlank(name[start])))
        ++start;
    qsizetype end = name.size();
    while (end > start && (name[end - 1] == u'.' || isBlank(name[end - 1])))
        --end;
    return name.mid(start, end - start);
}

bool isDeviceName(const QString& name)
{
    static const QStringList kDevices = {u"CON"_qs, u"PRN"_qs,    u"AUX"_qs,
                                         u"NUL"_qs, u"CONIN$"_qs, u"CONOUT$"_qs};
    // Only the part before the first dot is compared, trimmed and uppercased, so "nul.txt" and
    // "Com3.pdf" both match. COM and LPT need exactly one digit after them, so "COM10" does not.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    if (kDevices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'0' &&
           stem[3] <= u'9';
}

// Shortens the part before the extension, whole characters at a time, until the name fits.
QString fitLength(const QString& name)
{
    // A name within 200 UTF-8 bytes is returned unchanged.
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    QString stem = name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    // The last dot starts an extension only if it is not the first character, the extension is at
    // most 16 characters with the dot, and it has no space. "rapor.pdf" keeps ".pdf", while "a.b
    // c" has no extension and is shortened as a whole.
    if (dot > 0 && name.size() - dot <= kMaxExtensionLength && !name.mid(dot).contains(u' ')) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const qsizetype room = kMaxNameBytes - extension.toUtf8().size();
    QList<uint> codePoints = stem.toUcs4();
    qsizetype bytes = stem.toUtf8().size();
    // Whole code points are removed from the end, each subtracting its own UTF-8 size, so a
    // two-byte letter such as "ş" is never cut in half.
    while (!codePoints.isEmpty() && bytes > room) {
        const char32_t last = codePoints.takeLast();
        bytes -= QString::fromUcs4(&last, 1).toUtf8().size();
    }
    const QString shortened = trimEnds(
        QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size()));
    // A stem left empty after trimming becomes kStandIn, still followed by the extension.
    return (shortened.isEmpty() ? kStandIn : shortened) + extension;
}

} // namespace

QString SafeDocumentName(const QString& adi)
{
    QString part = lastPart(adi);
    // A drive ("C:fiyat.pdf") goes with the folders.
    if (part.size() >= 2 && part[1] == u':' && part[0].unicode() < 128 && part[0].isLetter())
        part = part.mid(2);
    // The drive prefix is cut before this loop, which would otherwise turn its colon into "_".
    QString name;
    const QList<uint> codePoints = part.toUcs4();
    for (const uint c : codePoints) {
        const auto u = static_cast<char32_t>(c);
        if (isDropped(u))
            continue;
        if (isForbidden(u))
            name += u'_';
        else
            name += QString::fromUcs4(&u, 1);
    }
    // The leading dot is noted before trimEnds removes it, so ".pdf" becomes "belge.pdf" rather
    // than "pdf"; ".tar.gz" still has a dot after trimming and becomes "tar.gz".
    const bool hidden = name.trimmed().startsWith(u'.');
    name = trimEnds(name);
    if (name.isEmpty())
        return kStandIn;
    // ".pdf" was an extension alone: it stays one.
    if (hidden && !name.contains(u'.'))
        name = kStandIn + u'.' + name;
    // The "_" makes the stem "_CON", which no longer matches a device name.
    if (isDeviceName(name))
        name.prepend(u'_');
    return fitLength(name);
}

QString DownloadFolder()
{
    // A location counts only if Qt reports a path and it exists as a directory; the home path is
    // returned without that check.
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

QString SaveDocument(const QString& folder, const QString& adi, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(SafeDocumentName(adi));
    // A symbolic link at the target is removed first, so the new file takes the link's place.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    // Failing to open, a short write or a failed commit all throw; an uncommitted QSaveFile
    // discards its temporary file, so no partial document appears under the name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DocumentSaveError(QStringLiteral("%1 dosyası oluşturulamadı: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

QString DownloadProgressText(qint64 received, qint64 size)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A size of zero or less gives 0 percent instead of a division by zero. With a dot as decimal
    // separator, 1572864 of 3145728 bytes gives "Bilgi: %50  İndirilen: 1.50/3.00 Mb".
    const qint64 percent = size > 0 ? received * 100 / size : 0;
    const auto megabytes = [&locale](qint64 bytes) {
        return locale.toString(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2);
    };
    return QStringLiteral("Bilgi: %") + QString::number(percent) + QStringLiteral("  İndirilen: ") +
           megabytes(received) + u'/' + megabytes(size) + QStringLiteral(" Mb");
}

} // namespace velun
