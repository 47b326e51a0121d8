// The notices: announcements and opening advertisements with their days, the news line, the banner, the
// exchange rates, and the two counters of the tab captions that no other group reads. Statements
// "notices.*", "news.*", "banner.*", "rates.*" and "counters.*" of each backend.
#include "server/store/sqlstore.h"

namespace velun::appserver::store {
namespace {

// Binds an empty or null string as a null of QString type, so the column receives SQL NULL instead
// of ''. addNotice uses this for the optional from and until days.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

// The read-side counterpart: a null column becomes an empty string, never a null one.
QString textOrEmpty(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("") : v.toString();
}

// By position: SIRANO, TUR, SIRA, BASLIK, ARAMA, the picture's size, AKTIF, BASLANGIC, BITIS[, RESIM].
Notice noticeFrom(const QSqlQuery& q, bool withPicture)
{
    // Columns are read by position. With withPicture true a tenth column (RESIM) is read too, so
    // only statements that select it may be decoded that way: shown and shown_at do, while list
    // and get pass false and leave picture empty.
    Notice n;
    n.number = q.value(0).toLongLong();
    n.kind = q.value(1).toInt();
    n.order = q.value(2).toInt();
    n.title = textOrEmpty(q.value(3));
    n.search = textOrEmpty(q.value(4));
    n.pictureSize = q.value(5).toLongLong();
    n.active = q.value(6).toInt() == 1;
    // A null start or end day stays an empty QString, the form that textOrNull turns back into
    // NULL when a notice is added.
    n.from = q.value(7).isNull() ? QString() : q.value(7).toString();
    n.until = q.value(8).isNull() ? QString() : q.value(8).toString();
    if (withPicture)
        n.picture = q.value(9).toByteArray();
    return n;
}

} // namespace

std::vector<Notice> SqlStore::shownNotices(int kind, const QString& today)
{
    // today is bound twice because the statement takes it at two placeholders; shown_count and
    // shown_at use the same three leading binds, so the three reads agree on which notices are
    // shown.
    Query q = run(QStringLiteral("notices.shown"), {kind, today, today});
    std::vector<Notice> out;
    while (q.next())
        out.push_back(noticeFrom(q.sql(), true));
    return out;
}

int SqlStore::shownNoticeCount(int kind, const QString& today)
{
    Query q = run(QStringLiteral("notices.shown_count"), {kind, today, today});
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<Notice> SqlStore::shownNoticeAt(int kind, const QString& today, int position)
{
    // A negative position returns nullopt without querying; a position past the last shown notice
    // gets no row and so also gives nullopt.
    if (position < 0)
        return std::nullopt;
    Query q = run(QStringLiteral("notices.shown_at"), {kind, today, today, position});
    if (!q.next())
        return std::nullopt;
    return noticeFrom(q.sql(), true);
}

std::vector<Notice> SqlStore::notices()
{
    Query q = run(QStringLiteral("notices.list"));
    std::vector<Notice> out;
    while (q.next())
        out.push_back(noticeFrom(q.sql(), false));
    return out;
}

std::optional<Notice> SqlStore::notice(qint64 number)
{
    Query q = run(QStringLiteral("notices.get"), {number});
    if (!q.next())
        return std::nullopt;
    return noticeFrom(q.sql(), false);
}

qint64 SqlStore::addNotice(const Notice& n)
{
    // Title and search go the other way from the days: a null string is replaced by an empty one,
    // so these columns get '' rather than NULL.
    const QString title = n.title.isNull() ? QStringLiteral("") : n.title;
    const QString search = n.search.isNull() ? QStringLiteral("") : n.search;
    Query q = run(QStringLiteral("notices.add"),
                  {n.kind, n.order, title, search, n.picture, textOrNull(n.from), textOrNull(n.until)});
    // The insert must return the new number as its first column; if it returns no row,
    // DatabaseError is thrown.
    if (!q.next())
        throw DatabaseError(QStringLiteral("Duyuru eklenemedi"));
    return q.value(0).toLongLong();
}

void SqlStore::setNoticeOrder(qint64 number, int order)
{
    // order comes before number here, matching the statement's sample {3, 1} in the catalogue.
    run(QStringLiteral("notices.set_order"), {order, number});
}

void SqlStore::withdrawNotice(qint64 number)
{
    run(QStringLiteral("notices.withdraw"), {number});
}

int SqlStore::lastNoticeOrder(int kind)
{
    Query q = run(QStringLiteral("notices.last_order"), {kind});
    return q.next() ? q.value(0).toInt() : 0;
}

qint64 SqlStore::activeNoticePictureBytes(int kind)
{
    Query q = run(QStringLiteral("notices.active_picture_bytes"), {kind});
    return q.next() ? q.value(0).toLongLong() : 0;
}

QStringList SqlStore::newsTexts()
{
    Query q = run(QStringLiteral("news.texts"));
    QStringList out;
    while (q.next())
        out.append(textOrEmpty(q.value(0)));
    return out;
}

void SqlStore::setNewsText(const QString& text)
{
    // Clearing first means the news line holds at most the one text given; an empty text leaves it
    // with none.
    run(QStringLiteral("news.clear"));
    if (!text.isEmpty())
        run(QStringLiteral("news.add"), {text});
}

QByteArray SqlStore::banner()
{
    Query q = run(QStringLiteral("banner.get"));
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

void SqlStore::setBanner(const QByteArray& gif)
{
    // Uses the same replace pattern as setNewsText, so an empty gif leaves no banner.
    run(QStringLiteral("banner.clear"));
    if (!gif.isEmpty())
        run(QStringLiteral("banner.add"), {gif});
}

std::optional<ExchangeRate> SqlStore::exchangeRate(const QString& currency)
{
    Query q = run(QStringLiteral("rates.get"), {currency});
    if (!q.next())
        return std::nullopt;
    // The currency is not read back from the row; the argument is copied into the result, with
    // column 0 as the value and column 1 as the date.
    return ExchangeRate{currency, q.value(0).toDouble(), q.value(1).toString()};
}

void SqlStore::setExchangeRate(const ExchangeRate& rate)
{
    run(QStringLiteral("rates.set"), {rate.currency, rate.value, rate.date});
}

int SqlStore::basketLineCount(int customerNo)
{
    Query q = run(QStringLiteral("counters.basket_lines"), {customerNo});
    return q.next() ? q.value(0).toInt() : 0;
}

double SqlStore::openBackorderQuantity(int customerNo)
{
    Query q = run(QStringLiteral("counters.open_backorder"), {customerNo});
    // When no row comes back, both counters report zero.
    return q.next() ? q.value(0).toDouble() : 0.0;
}

} // namespace velun::appserver::store
