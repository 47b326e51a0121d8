#pragma once
// Files the demo data stores: small product and notice pictures (JPEG), the banner (GIF), PDF documents.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace velun::appserver::demo {

// Four small product pictures (64 × 48); kind chooses one, any integer is valid.
QByteArray partPicture(int kind);
// A promotion picture (JPEG) drawn for the demo notices: announcements are 605 × 405, opening
// advertisements 600 × 400.
struct NoticeArt
{
    enum class Motif
    {
        Battery,
        NewBox,
        BrakeDisc,
        Clock,
        Filter
    };
    QString headline;             // large, upper case
    QString subtitle;             // one or two lines under it
    QString badge;                // in the round badge ("%15"), or empty for none
    QString footer;               // along the bottom band
    unsigned top = 0, bottom = 0; // the background gradient's colours (0xRRGGBB)
    unsigned accent = 0;          // the badge and the band
    Motif motif = Motif::Battery;
};
QByteArray noticePicture(const NoticeArt& art, int width, int height);
// The animated banner: 409 × 67, a GIF of several frames that loops for ever.
QByteArray bannerGif();
// A GIF of the frames (RGB, width × height × 3 bytes each), each shown for delay hundredths of a second,
// looping for ever; the colours are reduced to one palette of at most 256.
QByteArray animatedGif(const std::vector<QByteArray>& frames, int width, int height, int delay);
// A valid one-page PDF with a title and text lines.
QByteArray simplePdf(const QString& title, const QStringList& lines);

} // namespace velun::appserver::demo
