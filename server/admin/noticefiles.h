#pragma once
// The files the admin command line takes for the notices: pictures (announcements, opening
// advertisements, the banner), checked by their content, and the central bank's daily exchange-rate
// file (today.xml).

#include <QByteArray>
#include <QString>

namespace velun::appserver {

// The most bytes one picture may have (announcements, opening advertisements, the banner).
inline constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
// The most bytes the pictures of the active announcements may have together: the announcement list
// travels in one reply, two hexadecimal digits a byte, under the frame bound of 64 MiB.
inline constexpr qint64 kMaxAnnouncementPictureBytes = 24 * 1024 * 1024;

enum class PictureFormat
{
    Unknown,
    Jpeg,
    Png,
    Gif
};

struct PictureInfo
{
    PictureFormat format = PictureFormat::Unknown;
    int width = 0;
    int height = 0;
    int frames = 0;  // pictures in a GIF; 1 for JPEG and PNG
    QString problem; // empty when the file is whole; else why not (Turkish)

    bool ok() const { return format != PictureFormat::Unknown && problem.isEmpty(); }
};

// What the bytes are by their content (JPEG, PNG or GIF signature), their size, and whether the file's
// structure holds together: JPEG segments up to a frame header and an end marker, PNG chunks from IHDR to
// IEND, GIF blocks to the trailer (counting the frames). Pixels are not decoded.
PictureInfo inspectPicture(const QByteArray& bytes);

// "JPEG", "PNG", "GIF".
QString pictureFormatName(PictureFormat format);

// The selling rates (ForexSelling) of USD and EUR of the central bank's daily file, for one unit.
struct CentralBankRates
{
    double usd = 0;
    double eur = 0;
    QString date;  // the bulletin's day (ISO), from the root's Tarih attribute; empty when it has none
    QString error; // empty when both rates were read; else why not (Turkish)
};

CentralBankRates parseCentralBankRates(const QByteArray& xml);

} // namespace velun::appserver
