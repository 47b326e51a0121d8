// Column tables: a TableData goes into typed columns and comes back cell for cell, type for type.
#include "protocol/columntable.h"
#include "protocol/errors.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace velun;

// Lets TableData travel through a QTest data column.
Q_DECLARE_METATYPE(velun::TableData)

namespace {

// Built in UTC so no time zone or daylight change moves the wall clock under test.
QDateTime wall(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Same cells, of the same types (QVariant's == alone calls 1 and 1LL equal).
void compareTables(const TableData& got, const TableData& want)
{
    QCOMPARE(got.columns, want.columns);
    QCOMPARE(got.rows.size(), want.rows.size());
    for (size_t r = 0; r < want.rows.size(); ++r) {
        // Each decoded row must be as wide as the column list, even where the wanted row is
        // shorter.
        QCOMPARE(got.rows[r].size(), static_cast<size_t>(want.columns.size()));
        for (size_t c = 0; c < got.rows[r].size(); ++c) {
            const QVariant& g = got.rows[r][c];
            // Cells missing from a short wanted row count as nulls.
            const QVariant w = c < want.rows[r].size() ? want.rows[r][c] : QVariant();
            // Failure messages name the cell as row:column, such as "3:1".
            const QByteArray where =
                QByteArray::number(qulonglong(r)) + ':' + QByteArray::number(qulonglong(c));
            QVERIFY2(g.isValid() == w.isValid(), where.constData());
            QVERIFY2(g.typeId() == w.typeId(), where.constData());
            QVERIFY2(g == w, where.constData());
            // -0.0 equals 0.0, so for doubles the sign bit is compared on its own.
            if (w.typeId() == QMetaType::Double)
                QVERIFY2(std::signbit(g.toDouble()) == std::signbit(w.toDouble()), where.constData());
            // QDateTime equality compares instants, so the time spec is compared too, catching UTC
            // coming back as local time.
            if (w.typeId() == QMetaType::QDateTime)
                QVERIFY2(g.toDateTime().timeSpec() == w.toDateTime().timeSpec(), where.constData());
        }
    }
}

} // namespace

class TestColumnTable : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryCell_data()
    {
        QTest::addColumn<TableData>("table");
        // A single column named A with one row per given cell.
        auto one = [](FieldType type, std::vector<QVariant> cells) {
            TableData t;
            t.columns = {{QStringLiteral("A"), type}};
            for (QVariant& v : cells)
                t.rows.push_back({std::move(v)});
            return t;
        };
        // Turkish letters, a null next to an empty string, quotes, backslash and newline, an
        // embedded NUL character and an emoji outside the Basic Multilingual Plane.
        QTest::newRow("text") << one(FieldType::Text,
                                     {QStringLiteral("İĞÜŞÖÇ ığüşöç"), QVariant(), QString(),
                                      QStringLiteral("a\"b\\c\n"), QString(QString(QChar(0)) + u"x"_qs),
                                      QStringLiteral("😀 emoji")});
        // Both ends of each integer width, with nulls among the values.
        QTest::newRow("int32") << one(FieldType::Int32, {0, -1, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max(), QVariant()});
        QTest::newRow("int64") << one(FieldType::Int64, {QVariant(qlonglong(0)), QVariant(),
                                                         QVariant(std::numeric_limits<qlonglong>::min()),
                                                         QVariant(std::numeric_limits<qlonglong>::max())});
        // Negative zero checks the sign, -2.5e-310 is subnormal, and max is the top of the range.
        QTest::newRow("double") << one(FieldType::Double, {0.0, -0.0, 0.1, 1e300, -2.5e-310, 88.0, QVariant(),
                                                           std::numeric_limits<double>::max()});
        QTest::newRow("boolean") << one(FieldType::Boolean, {true, false, QVariant(), true});
        // 1899-12-30 is the epoch of the OLE dates tested below; the 1899-12-29 times fall just
        // before it, and years 1 and 9999 test both ends.
        QTest::newRow("datetime") << one(
            FieldType::DateTime, {wall(2025, 3, 14, 9, 26, 53, 589), wall(1899, 12, 30),
                                  wall(1899, 12, 29, 18), wall(1899, 12, 29, 23, 59, 59, 999), wall(1, 1, 1),
                                  QVariant(), wall(1800, 6, 1, 12, 30), wall(9999, 12, 31, 23, 59, 59, 999)});
        // The explicit length 3 keeps the bytes after the leading zero; an empty array and a null
        // are told apart.
        QTest::newRow("blob") << one(
            FieldType::Blob, {QByteArray("\x00\x01\xff", 3), QByteArray(), QVariant(), QByteArray("abc")});
        TableData wide;
        wide.columns = {{u"T"_qs, FieldType::Text},    {u"I"_qs, FieldType::Int32},
                        {u"L"_qs, FieldType::Int64},   {u"D"_qs, FieldType::Double},
                        {u"B"_qs, FieldType::Boolean}, {u"Z"_qs, FieldType::DateTime},
                        {u"X"_qs, FieldType::Blob}};
        // Each column turns null on its own period, every 7th, 5th, 11th, 3rd, 13th, 17th and 19th
        // row, so null patterns differ between columns over the 200 rows.
        for (int r = 0; r < 200; ++r) {
            Row row;
            row.push_back(r % 7 == 0 ? QVariant() : QVariant(QStringLiteral("satır %1 ş").arg(r)));
            row.push_back(r % 5 == 0 ? QVariant() : QVariant(r * 3));
            // Shifting by 40 puts values past 32 bits: row 1 gives 1099511627776.
            row.push_back(r % 11 == 0 ? QVariant() : QVariant(qlonglong(r) << 40));
            row.push_back(r % 3 == 0 ? QVariant() : QVariant(r / 4.0));
            row.push_back(r % 13 == 0 ? QVariant() : QVariant(r % 2 == 0));
            row.push_back(r % 17 == 0 ? QVariant() : QVariant(wall(1899, 12, 1).addSecs(r * 3600 * 7)));
            // Blobs of 0 to 3 bytes, each byte being r cut to a char.
            row.push_back(r % 19 == 0 ? QVariant() : QVariant(QByteArray(r % 4, char(r))));
            wide.rows.push_back(std::move(row));
        }
        QTest::newRow("every type, 200 rows with nulls across bitmap words") << wide;
        TableData empty;
        empty.columns = wide.columns;
        // Columns with no rows must survive the trip with an empty body.
        QTest::newRow("no rows") << empty;
    }
    void roundTripKeepsEveryCell()
    {
        QFETCH(TableData, table);
        const ColumnTable ct = ColumnTable::fromTableData(table);
        // The row count and each column's length must agree.
        QCOMPARE(ct.rows, static_cast<int>(table.rows.size()));
        QCOMPARE(ct.columns, table.columns);
        for (const ColumnData& d : ct.data)
            QCOMPARE(d.size(), ct.rows);
        compareTables(ct.toTableData(), table);
        // cell() is checked for nulls apart from toTableData, since both read the columns.
        for (int r = 0; r < ct.rows; ++r)
            for (int c = 0; c < ct.columns.size(); ++c)
                QCOMPARE(ct.cell(r, c).isValid(), table.rows[size_t(r)][size_t(c)].isValid());
    }

    // A date-time column keeps the wall clock: milliseconds from 1899-12-30 00:00 as oleToDateTime counts.
    void dateTimesAreOleMilliseconds_data()
    {
        QTest::addColumn<double>("ole");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("epoch") << 0.0 << qint64(0);
        // For negative values the whole part counts days back and the fraction time forward: -1.25
        // is the day before at 06:00, -86400000 + 21600000 ms.
        QTest::newRow("noon") << 0.5 << qint64(43200000);
        QTest::newRow("day before, 06:00") << -1.25 << qint64(-86400000 + 21600000);
        QTest::newRow("two days before, 18:00") << -2.75 << qint64(-2 * 86400000LL + 64800000);
        // 45730 days after the epoch plus 06:00.
        QTest::newRow("2025") << 45730.25 << qint64(45730LL * 86400000 + 21600000);
    }
    void dateTimesAreOleMilliseconds()
    {
        QFETCH(double, ole);
        QFETCH(qint64, ms);
        // The three conversions must agree in both directions.
        QCOMPARE(oleToMsecs(ole), ms);
        QCOMPARE(dateTimeFromOleMsecs(ms), oleToDateTime(ole));
        QCOMPARE(dateTimeToOleMsecs(oleToDateTime(ole)), ms);
        // A double in a date-time column is an OLE date, as the dataset reads it.
        ColumnData d(FieldType::DateTime);
        // The double is stored as its milliseconds in i64.
        QVERIFY(d.append(ole));
        QCOMPARE(d.i64.back(), ms);
        QCOMPARE(d.cell(0), QVariant(oleToDateTime(ole)));
    }

    // Cells of another type convert as the dataset converts them; what does not fit is refused and the
    // table keeps its earlier rows only.
    void cellsConvertToTheColumnType()
    {
        ColumnTable t({{u"I"_qs, FieldType::Int32}, {u"T"_qs, FieldType::Text}, {u"L"_qs, FieldType::Int64}});
        // qlonglong 7 into Int32 comes back as int 7, int 12 into text as "12", and text "42" into
        // Int64 as 42.
        t.appendRow({QVariant(qlonglong(7)), QVariant(12), QVariant(u"42"_qs)});
        QCOMPARE(t.cell(0, 0), QVariant(7));
        QCOMPARE(t.cell(0, 0).typeId(), QMetaType::Int);
        QCOMPARE(t.cell(0, 1), QVariant(u"12"_qs));
        QCOMPARE(t.cell(0, 2).typeId(), QMetaType::LongLong);
        QCOMPARE(t.cell(0, 2).toLongLong(), 42);
        t.appendRow({QVariant(1)}); // a short row ends in nulls
        QVERIFY(!t.cell(1, 1).isValid());
        QVERIFY(!t.cell(1, 2).isValid());
        // A refused row throws ProtocolError with a Turkish message naming the column and the
        // value.
        try {
            t.appendRow({QVariant(2), QVariant(u"x"_qs), QVariant(u"not a number"_qs)});
            QFAIL("a text in an int64 column was taken");
        } catch (const ProtocolError& e) {
            QCOMPARE(e.message(), u"L alanına uygun olmayan değer: not a number"_qs);
        }
        try {
            // 2^31 = 2147483648, one above the int32 maximum.
            t.appendRow({QVariant(qlonglong(1) << 31)});
            QFAIL("2^31 was taken into an int32 column");
        } catch (const ProtocolError& e) {
            QCOMPARE(e.message(), u"I alanına uygun olmayan değer: 2147483648"_qs);
        }
        // After both refused rows the table still has 2 rows, and no column kept a cell of the
        // failed rows.
        QCOMPARE(t.rows, 2);
        for (const ColumnData& d : t.data)
            QCOMPARE(d.size(), 2);
        t.appendRow({QVariant(), QVariant(u"son"_qs), QVariant()});
        QVERIFY(!t.cell(2, 0).isValid());
        QCOMPARE(t.cell(2, 1), QVariant(u"son"_qs));
        QVERIFY(!t.cell(2, 2).isValid());
    }

    // An edit replaces a text cell by appending its bytes; the other cells keep theirs.
    void editsAppendAndRepoint()
    {
        ColumnTable t = ColumnTable::fromTableData(TableData{
            {{u"T"_qs, FieldType::Text}}, {{QVariant(u"bir"_qs)}, {QVariant()}, {QVariant(u"üç"_qs)}}});
        ColumnData& d = t.data[0];
        // Row 1 was null and now holds text; the other rows must read as before.
        QVERIFY(d.set(1, QVariant(u"İki"_qs)));
        QVERIFY(d.set(0, QVariant()));
        QVERIFY(!d.cell(0).isValid());
        QCOMPARE(d.cell(1), QVariant(u"İki"_qs));
        QCOMPARE(d.cell(2), QVariant(u"üç"_qs));
        QVERIFY(d.set(2, QVariant(u"3"_qs)));
        QCOMPARE(d.cell(2), QVariant(u"3"_qs));
        // İ is two UTF-8 bytes, C4 B0, so bytesAt gives the raw UTF-8 of the edited cell.
        QCOMPARE(d.bytesAt(1), std::string_view("\xc4\xb0ki"));
        ColumnData n(FieldType::Int32);
        n.appendNull();
        QVERIFY(n.set(0, QVariant(5)));
        QCOMPARE(n.cell(0), QVariant(5));
        // 2^40 does not fit Int32: set returns false and the cell keeps 5.
        QVERIFY(!n.set(0, QVariant(qlonglong(1) << 40)));
        QCOMPARE(n.cell(0), QVariant(5));
    }
};

QTEST_GUILESS_MAIN(TestColumnTable)
#include "tst_columntable.moc"
