/*
 * Admin command-line handlers for notices (announcements and opening advertisements), the news
 * line, the banner picture and the USD/EUR exchange rates. Writing handlers check their options
 * and input files first, then open the store with openStore, make their changes inside
 * db->transaction, and only then print a report to m_out and any warnings through warn. Picture
 * input goes through readInputFile, which caps its size, and then pictureFile, which checks the
 * content through inspectPicture; rate files go through parseCentralBankRates. Usage mistakes
 * throw UsageError, while data and file problems throw DatabaseError.
 */
#include "server/admin/admincommands.h"
#include "server/admin/noticefiles.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace velun::appserver::admin {

// Only kAnnouncement gets "Duyuru"; every other kind value, including unknown ones, is labelled as
// an opening advertisement.
QString Admin::kindName(int kind)
{
    return kind == store::Notice::kAnnouncement ? QStringLiteral("Duyuru") : QStringLiteral("Açılış reklamı");
}

// Reads a whole input file of at most limit bytes, and every failure is thrown as DatabaseError
// rather than UsageError.
QByteArray Admin::readInputFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, f.errorString()));
    // An oversized file is rejected by its reported size before any bytes are read.
    if (f.size() > limit)
        throw DatabaseError(QStringLiteral("Dosya çok büyük: %1 (%2 bayt; en çok %3 bayt)")
                                .arg(path)
                                .arg(f.size())
                                .arg(limit));
    // Asking for one byte past the limit lets the next check catch content that size() did not
    // report, such as a file that grew after the size check; with a 2 MiB limit, reading 2 MiB + 1
    // bytes is refused.
    const QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit)
        throw DatabaseError(QStringLiteral("Dosya çok büyük: %1 (en çok %2 bayt)").arg(path).arg(limit));
    return bytes;
}

// Accepts bytes only when their content, not the path's extension, is one of formats and
// inspectPicture found no structural problem; the error lists the allowed format names joined with
// " ya da ".
PictureInfo Admin::pictureFile(const QString& path, const QByteArray& bytes,
                               std::initializer_list<PictureFormat> formats)
{
    const PictureInfo info = inspectPicture(bytes);
    QStringList names;
    for (PictureFormat f : formats)
        names.append(pictureFormatName(f));
    // The format check comes before the problem check, so a recognised picture of a format that is
    // not allowed is reported as the wrong kind even when it is also damaged.
    if (info.format == PictureFormat::Unknown ||
        std::find(formats.begin(), formats.end(), info.format) == formats.end())
        throw DatabaseError(QStringLiteral("%1 bir %2 resmi değil (içeriğine göre)")
                                .arg(path, names.join(QStringLiteral(" ya da "))));
    if (!info.problem.isEmpty())
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, info.problem));
    return info;
}

// Matching uses the trimmed, lower-cased value, so "DUYURU" and " 1 " both give an announcement;
// "açılış" is accepted alongside the ASCII spelling "acilis".
int Admin::noticeKind(const Options& o)
{
    const QString kind =
        required(o, QStringLiteral("--kind"), QStringLiteral("duyuru|acilis")).trimmed().toLower();
    if (kind == u"duyuru" || kind == u"1")
        return store::Notice::kAnnouncement;
    if (kind == u"acilis" || kind == u"açılış" || kind == u"2")
        return store::Notice::kOpeningAdvertisement;
    throw UsageError{QStringLiteral("--kind duyuru ya da acilis olmalı")};
}

// Validates every option and the picture before the store is opened, then inserts inside one
// transaction; size, format and expired-end-day findings come afterwards as warnings only, because
// the record is already stored by then.
int Admin::noticeAdd(const Options& o)
{
    noPositional(o);
    const int kind = noticeKind(o);
    const QString title = required(o, QStringLiteral("--title"), QStringLiteral("BAŞLIK")).trimmed();
    const QString search = o.value(QStringLiteral("--search"));
    // A search text with leading or trailing spaces is refused rather than trimmed, since the
    // client compares it exactly as stored.
    if (search != search.trimmed())
        throw UsageError{
            QStringLiteral("--search başında ya da sonunda boşluk olamaz (istemci aramayı olduğu "
                           "gibi karşılaştırır)")};
    const QString path = required(o, QStringLiteral("--picture"), QStringLiteral("DOSYA"));
    const QString from = dayOption(o, QStringLiteral("--from"));
    const QString until = dayOption(o, QStringLiteral("--until"));
    // dayOption returns ISO yyyy-MM-dd text, whose string order matches day order, so a plain
    // comparison works; an empty bound means open-ended and skips the check.
    if (!from.isEmpty() && !until.isEmpty() && until < from)
        throw UsageError{QStringLiteral("--until (%1) --from gününden (%2) önce olamaz").arg(until, from)};
    // Without --order, the position is chosen later, inside the transaction; a given value is
    // bounded by intOption to 1..1000000.
    const std::optional<int> order =
        o.has(QStringLiteral("--order"))
            ? std::optional<int>(intOption(o, QStringLiteral("--order"), 0, 1, 1000000))
            : std::nullopt;
    const QByteArray picture = readInputFile(path, kMaxPictureBytes);
    const PictureInfo info = pictureFile(path, picture, {PictureFormat::Jpeg, PictureFormat::Png});
    const auto db = openStore(o, false);
    store::Notice n;
    n.kind = kind;
    n.title = title;
    n.search = search;
    n.picture = picture;
    n.from = from;
    n.until = until;
    qint64 number = 0;
    // The cap check and the insert share one transaction, so the new picture is added to the same
    // total that activeNoticePictureBytes reported.
    db->transaction([&] {
        // Only announcements share the kMaxAnnouncementPictureBytes cap: with 23 MiB already live,
        // adding a 2 MiB picture exceeds 24 MiB and is refused until one announcement is
        // withdrawn.
        if (kind == store::Notice::kAnnouncement &&
            db->activeNoticePictureBytes(kind) + picture.size() > kMaxAnnouncementPictureBytes)
            throw DatabaseError(
                QStringLiteral("Yayındaki duyuruların resimleri birlikte en çok %1 bayt olabilir; "
                               "önce bir duyuruyu geri çekiniz")
                    .arg(kMaxAnnouncementPictureBytes));
        // The default order is one past lastNoticeOrder for the same kind, so a last order of 7
        // gives 8.
        n.order = order.value_or(db->lastNoticeOrder(kind) + 1);
        number = db->addNotice(n);
    });
    m_out << QStringLiteral("%1 %2 yayımlandı: sıra %3, %4 %5×%6, %7 bayt\n")
                 .arg(kindName(kind))
                 .arg(number)
                 .arg(n.order)
                 .arg(pictureFormatName(info.format))
                 .arg(info.width)
                 .arg(info.height)
                 .arg(picture.size());
    // The expected pixel size depends on the kind, and a mismatch only warns because the notice
    // has already been stored.
    const int width = kind == store::Notice::kAnnouncement ? 605 : 600;
    const int height = kind == store::Notice::kAnnouncement ? 405 : 400;
    if (info.width != width || info.height != height)
        warn(QStringLiteral("Resim %1×%2; %3 için %4×%5 beklenir")
                 .arg(info.width)
                 .arg(info.height)
                 .arg(kindName(kind).toLower())
                 .arg(width)
                 .arg(height));
    if (kind == store::Notice::kOpeningAdvertisement && info.format != PictureFormat::Jpeg)
        warn(QStringLiteral("Açılış reklamı penceresi resmi JPEG olarak gösterir; JPEG dosyası veriniz"));
    // An until day before today is still stored, but noticeState will list such a notice as
    // expired.
    if (!until.isEmpty() && until < today())
        warn(QStringLiteral("Bitiş günü (%1) geçmiş; bu kayıt gösterilmeyecek").arg(until));
    return 0;
}

// Withdrawal takes precedence over the dates. After that, a from day later than day means not
// started, and an until day earlier than day means expired. Both bounds are inclusive, so a notice
// whose until equals day is still live.
QString Admin::noticeState(const store::Notice& n, const QString& day)
{
    if (!n.active)
        return QStringLiteral("geri çekildi");
    if (!n.from.isEmpty() && n.from > day)
        return QStringLiteral("başlamadı");
    if (!n.until.isEmpty() && n.until < day)
        return QStringLiteral("süresi doldu");
    return QStringLiteral("yayında");
}

// Lists every notice, withdrawn ones included, with its state computed against today; the columns
// are padded with QString::arg field widths, where negative widths left-align.
int Admin::noticeList(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    const QString day = today();
    const std::vector<store::Notice> all = db->notices();
    for (const store::Notice& n : all)
        m_out << QStringLiteral("%1  %2  sıra %3  %4  %5 - %6  %7 bayt  \"%8\"  arama: \"%9\"\n")
                     .arg(n.number, 5)
                     .arg(kindName(n.kind), -15)
                     .arg(n.order, 3)
                     .arg(noticeState(n, day), -12)
                     .arg(n.from.isEmpty() ? QStringLiteral("…") : n.from, 10)
                     .arg(n.until.isEmpty() ? QStringLiteral("…") : n.until, -10)
                     .arg(n.pictureSize, 7)
                     .arg(n.title, n.search);
    if (all.empty())
        m_out << QStringLiteral("Duyuru ya da açılış reklamı yok\n");
    return 0;
}

// Throws when number has no row, and also when mustBeActive is set and the row was withdrawn, so
// order changes and withdrawals act only on live records.
store::Notice Admin::existingNotice(store::Store& db, qint64 number, bool mustBeActive)
{
    const std::optional<store::Notice> n = db.notice(number);
    if (!n)
        throw DatabaseError(QStringLiteral("Duyuru ya da açılış reklamı bulunamadı: %1").arg(number));
    if (mustBeActive && !n->active)
        throw DatabaseError(QStringLiteral("%1 %2 geri çekilmiş").arg(kindName(n->kind)).arg(number));
    return *n;
}

// A result of 0 from intOption is treated as a missing option, which is why zero is tested right
// after each call.
int Admin::noticeOrder(const Options& o)
{
    noPositional(o);
    const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
    if (number == 0)
        throw UsageError{QStringLiteral("--id NO gerekli")};
    const int order = intOption(o, QStringLiteral("--order"), 0, 1, 1000000);
    if (order == 0)
        throw UsageError{QStringLiteral("--order SIRA gerekli")};
    const auto db = openStore(o, false);
    store::Notice n;
    // Reading the old record and writing the new order share one transaction, so the printed
    // previous order is the one that was replaced.
    db->transaction([&] {
        n = existingNotice(*db, number, true);
        db->setNoticeOrder(number, order);
    });
    m_out << QStringLiteral("%1 %2 sırası: %3 (önceki %4)\n")
                 .arg(kindName(n.kind))
                 .arg(number)
                 .arg(order)
                 .arg(n.order);
    return 0;
}

int Admin::noticeWithdraw(const Options& o)
{
    noPositional(o);
    const qint64 number = intOption(o, QStringLiteral("--id"), 0, 1, 2147483647);
    if (number == 0)
        throw UsageError{QStringLiteral("--id NO gerekli")};
    const auto db = openStore(o, false);
    store::Notice n;
    db->transaction([&] {
        n = existingNotice(*db, number, true);
        db->withdrawNotice(number);
    });
    m_out << QStringLiteral("%1 %2 geri çekildi: \"%3\"\n").arg(kindName(n.kind)).arg(number).arg(n.title);
    return 0;
}

// Stores only non-blank text of at most kMaxNewsLength characters, untrimmed; removing the line is
// done through newsShowOrClear instead.
int Admin::newsSet(const Options& o)
{
    noPositional(o);
    const QString text = o.value(QStringLiteral("--text"));
    if (text.trimmed().isEmpty())
        throw UsageError{QStringLiteral("--text METİN gerekli (haber satırını kaldırmak için: news clear)")};
    if (text.size() > kMaxNewsLength)
        throw UsageError{QStringLiteral("--text en çok %1 karakter olabilir").arg(kMaxNewsLength)};
    const auto db = openStore(o, false);
    db->transaction([&] { db->setNewsText(text); });
    m_out << QStringLiteral("Haber satırı: %1\n").arg(text);
    return 0;
}

// With clear, an empty QString is written through setNewsText; otherwise every entry from
// newsTexts is printed, one per line, or a note is printed when there are none.
int Admin::newsShowOrClear(const Options& o, bool clear)
{
    noPositional(o);
    const auto db = openStore(o, false);
    if (clear) {
        db->transaction([&] { db->setNewsText(QString()); });
        m_out << QStringLiteral("Haber satırı kaldırıldı\n");
        return 0;
    }
    const QStringList texts = db->newsTexts();
    for (const QString& t : texts)
        m_out << t << u'\n';
    if (texts.isEmpty())
        m_out << QStringLiteral("Haber satırı yok\n");
    return 0;
}

// Takes the GIF path as the single positional argument and requires GIF content. After storing,
// fewer than two frames or a size other than 409×67 only produce warnings.
int Admin::bannerSet(const Options& o)
{
    if (o.positional.size() != 1)
        throw UsageError{QStringLiteral("banner set bir GIF dosyası bekliyor")};
    const QString path = o.positional.first();
    const QByteArray gif = readInputFile(path, kMaxPictureBytes);
    const PictureInfo info = pictureFile(path, gif, {PictureFormat::Gif});
    const auto db = openStore(o, false);
    db->transaction([&] { db->setBanner(gif); });
    m_out << QStringLiteral("Banner: GIF %1×%2, %3 kare, %4 bayt\n")
                 .arg(info.width)
                 .arg(info.height)
                 .arg(info.frames)
                 .arg(gif.size());
    if (info.frames < 2)
        warn(QStringLiteral("Tek kareli GIF: banner hareket etmez"));
    if (info.width != 409 || info.height != 67)
        warn(QStringLiteral("Banner alanı 409×67; resim %1×%2").arg(info.width).arg(info.height));
    return 0;
}

// Clearing is done by storing an empty byte array as the banner.
int Admin::bannerClear(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    db->transaction([&] { db->setBanner(QByteArray()); });
    m_out << QStringLiteral("Banner kaldırıldı\n");
    return 0;
}

// Needs at least one of --usd and --eur. Each value is read with up to four decimals and stamped
// with --date or today, and all values are written in one transaction before the stored rates are
// printed.
int Admin::ratesSet(const Options& o)
{
    noPositional(o);
    const bool usd = o.has(QStringLiteral("--usd"));
    const bool eur = o.has(QStringLiteral("--eur"));
    if (!usd && !eur)
        throw UsageError{QStringLiteral("--usd KUR ya da --eur KUR gerekli")};
    std::vector<store::ExchangeRate> rates;
    const QString day = o.has(QStringLiteral("--date")) ? dayOption(o, QStringLiteral("--date")) : today();
    if (usd)
        rates.push_back({QStringLiteral("USD"), amountOption(o, QStringLiteral("--usd"), 4), day});
    if (eur)
        rates.push_back({QStringLiteral("EUR"), amountOption(o, QStringLiteral("--eur"), 4), day});
    const auto db = openStore(o, false);
    db->transaction([&] {
        for (const store::ExchangeRate& r : rates)
            db->setExchangeRate(r);
    });
    printRates(*db);
    return 0;
}

// Reads the XML under the picture size cap and refuses the whole import on any parse error. Both
// rates are stored in one transaction, stamped with today when the file had no valid Tarih date.
int Admin::ratesImport(const Options& o)
{
    if (o.positional.size() != 1)
        throw UsageError{QStringLiteral("rates import bir XML dosyası bekliyor (today.xml)")};
    const QString path = o.positional.first();
    const CentralBankRates parsed = parseCentralBankRates(readInputFile(path, kMaxPictureBytes));
    if (!parsed.error.isEmpty())
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, parsed.error));
    const QString day = parsed.date.isEmpty() ? today() : parsed.date;
    const auto db = openStore(o, false);
    db->transaction([&] {
        db->setExchangeRate({QStringLiteral("USD"), parsed.usd, day});
        db->setExchangeRate({QStringLiteral("EUR"), parsed.eur, day});
    });
    m_out << QStringLiteral("Merkez Bankası kurları alındı (%1, döviz satış)\n").arg(day);
    printRates(*db);
    return 0;
}

int Admin::ratesShow(const Options& o)
{
    noPositional(o);
    const auto db = openStore(o, false);
    printRates(*db);
    return 0;
}

// Prints USD then EUR as stored, with four decimals in the default locale, or "yok" for a currency
// that has no rate.
void Admin::printRates(store::Store& db)
{
    for (const QString& currency : {QStringLiteral("USD"), QStringLiteral("EUR")}) {
        const std::optional<store::ExchangeRate> r = db.exchangeRate(currency);
        if (r)
            m_out << QStringLiteral("%1: %2 TL (%3)\n")
                         .arg(currency, QLocale().toString(r->value, 'f', 4), r->date);
        else
            m_out << QStringLiteral("%1: yok\n").arg(currency);
    }
}

} // namespace velun::appserver::admin
