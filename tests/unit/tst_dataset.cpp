// The in-memory dataset: cursor, locate, edit/post, row helpers, money format, table copy,
// notifications and the grid model over it.

#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/displayformat.h"
#include "client/resultvalues.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace velun;

namespace {

// Builds a four-column table with one row per entry of secValues. SIRANO counts up from 100,
// STOKADI is made from it, and TUTAR is SIRANO times 1.5. So three entries give SIRANO 100, 101
// and 102 with TUTAR 150, 151.5 and 153. Each SEC cell is taken as given, so a null QVariant makes
// a null cell. An empty list gives the columns with no rows.
TableData basketTable(const QList<QVariant>& secValues)
{
    TableData t;
    t.columns = {{QStringLiteral("SIRANO"), FieldType::Int32},
                 {QStringLiteral("STOKADI"), FieldType::Text},
                 {QStringLiteral("SEC"), FieldType::Int32},
                 {QStringLiteral("TUTAR"), FieldType::Double}};
    int sirano = 100;
    for (const QVariant& sec : secValues) {
        t.rows.push_back({sirano, QStringLiteral("Parça %1").arg(sirano), sec, sirano * 1.5});
        ++sirano;
    }
    return t;
}

// Builds a rows-by-columns table whose even columns are Text and odd columns Double. Text cells
// read "r<row>c<col>" and double cells hold r*0.25+c, so row 2, column 3 holds 3.5. The tests use
// it as earlier content that a load must replace, and at 10000 by 40 for bulk copies.
TableData wideTable(int rows, int columns)
{
    TableData t;
    for (int c = 0; c < columns; ++c)
        t.columns.push_back({QStringLiteral("C%1").arg(c), c % 2 ? FieldType::Double : FieldType::Text});
    t.rows.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Row row;
        for (int c = 0; c < columns; ++c)
            row.push_back(c % 2 ? QVariant(r * 0.25 + c) : QVariant(QStringLiteral("r%1c%2").arg(r).arg(c)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

// The locale whose expected texts below use a dot to group digits and a comma for decimals, so
// 1234.5 under the money format reads "1.234,50".
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

} // namespace

// Qt Test runs each private slot as one test. A slot ending in _data fills a table, and the slot
// of the same name then runs once per row, reading the columns with QFETCH.
class TstDataset : public QObject
{
    Q_OBJECT

private slots:
    void cursorWalksRowsLikeATable();
    void cursorOnEmptyAndClosedDataset();
    void locate_data();
    void locate();
    void editPostAndAppend();
    void editErrors();
    void hasRowsAndAnyRowSelected_data();
    void hasRowsAndAnyRowSelected();
    void formatFloat_data();
    void formatFloat();
    void roundMoney2_data();
    void roundMoney2();
    void floatDisplayFormatOnlyOnDoubleColumns();
    void readerCopyReplacesColumnsAndRows();
    void readerCopyOfEmptyTableKeepsColumns();
    void dataPacketReplacesContentInOneStep();
    void notificationsSuspendedDuringBulkCopy();
    void notificationsWhileEnabled();
    void failedLoadLeavesControlsOn();
    void modelBindsColumnsByName();
    void modelFollowsRebuiltColumns();
    void modelSurvivesDatasetDeletion();

    // The cells kept by column.
    void valueTypesByColumn_data();
    void valueTypesByColumn();
    void textEditKeepsItsNeighbours();
    void nullBitsAcrossAppendsAndEdits();
    void dateTimeRoundTrip_data();
    void dateTimeRoundTrip();
    void refusedRowLeavesEveryColumnAsItWas();
    void rowsBeyondManyBitmapWords();
    void sumsAddInTheGivenOrder_data();
    void sumsAddInTheGivenOrder();
    void columnTableIsTakenOverWhole();
    void columnTableThatDoesNotFitIsRefused();
    void columnLoadEndsAsReaderLoad_data();
    void columnLoadEndsAsReaderLoad();
    void readerRowsTakenIntoColumns();
};

// recNo is one-based, while moveTo takes a zero-based row index: moveTo(1) lands on SIRANO 101,
// which is recNo 2. eof and bof are flags set by moves at the ends and by last, not by the
// position alone. After last() eof is already true, though the cursor sits on a row.
void TstDataset::cursorWalksRowsLikeATable()
{
    MemDataset ds;
    ds.assign(basketTable({0, 0, 0}));
    QVERIFY(ds.active());
    QCOMPARE(ds.recNo(), 1);
    QVERIFY(ds.bof());
    QVERIFY(!ds.eof());

    QStringList seen;
    // The loop only stops after next() is called on the last row. That call sets eof without
    // moving, which is why recNo reads 3 and not 4 afterwards.
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldByName(u"stokadi").toString(); // field names are case-insensitive
    QCOMPARE(seen, (QStringList{QStringLiteral("Parça 100"), QStringLiteral("Parça 101"), QStringLiteral("Parça 102")}));
    QVERIFY(ds.eof());
    QCOMPARE(ds.recNo(), 3); // the walk stays on the last row

    ds.prior();
    QCOMPARE(ds.recNo(), 2);
    QVERIFY(!ds.eof());
    // The first prior reaches row 1. The second finds no row before it, so it sets bof and leaves
    // recNo at 1.
    ds.prior();
    ds.prior();
    QVERIFY(ds.bof());
    QCOMPARE(ds.recNo(), 1);

    ds.last();
    QVERIFY(ds.eof());
    QCOMPARE(ds.fieldByName(u"SIRANO").toInt(), 102);
    QVERIFY(ds.moveTo(1));
    QCOMPARE(ds.fieldByName(u"SIRANO").toInt(), 101);
    // Index 3 is past a three-row table, so moveTo fails and the cursor stays where moveTo(1) left
    // it.
    QVERIFY(!ds.moveTo(3));
    QCOMPARE(ds.recNo(), 2);
}

// A closed dataset takes cursor moves without throwing and reports eof, but reading a field throws
// DatasetError. With columns and no rows the dataset is active and sits at recNo 0 with both eof
// and bof set. There a known field reads as null, while an unknown one still throws.
void TstDataset::cursorOnEmptyAndClosedDataset()
{
    MemDataset ds;
    QVERIFY(!ds.active());
    ds.first();
    ds.next();
    QVERIFY(ds.eof());
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.fieldByName(u"SEC"));

    ds.setColumns(basketTable({}).columns);
    QVERIFY(ds.active());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.recNo(), 0);
    QVERIFY(ds.fieldByName(u"SEC").isNull());
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.fieldByName(u"YOK"));

    ds.assign(basketTable({1}));
    // close drops the row but keeps the column definitions, so open makes the dataset active and
    // empty again without a new setColumns.
    ds.close();
    QVERIFY(!ds.active());
    QCOMPARE(ds.rowCount(), 0);
    QCOMPARE(ds.columnCount(), 4); // the columns stay for the next open
    ds.open();
    QVERIFY(ds.active());
    QVERIFY(ds.isEmpty());
}

// The rows hold SEC 0, 1, 1 and null, and the cursor starts on the last row, recNo 4, so an
// expected recNo of 4 on a miss means the cursor did not move. The search value is converted to
// the column type before comparing: the text "101" finds SIRANO 101, and "abc" finds nothing.
// 151.5 is the TUTAR of SIRANO 101 (101 × 1.5), in row 2.
void TstDataset::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("recNo");

    QTest::newRow("int found") << QStringLiteral("SIRANO") << QVariant(102) << true << 3;
    QTest::newRow("int as text") << QStringLiteral("SIRANO") << QVariant(QStringLiteral("101")) << true << 2;
    QTest::newRow("lower-case field") << QStringLiteral("sirano") << QVariant(100) << true << 1;
    QTest::newRow("text found") << QStringLiteral("STOKADI") << QVariant(QStringLiteral("Parça 101")) << true << 2;
    QTest::newRow("text is case-sensitive") << QStringLiteral("STOKADI") << QVariant(QStringLiteral("parça 101")) << false << 4;
    QTest::newRow("double found") << QStringLiteral("TUTAR") << QVariant(151.5) << true << 2;
    QTest::newRow("first of equal values") << QStringLiteral("SEC") << QVariant(1) << true << 2;
    // A null search value matches only the null cell in row 4, not the zero in row 1.
    QTest::newRow("null cell") << QStringLiteral("SEC") << QVariant() << true << 4;
    QTest::newRow("missing value") << QStringLiteral("SIRANO") << QVariant(999) << false << 4;
    QTest::newRow("not convertible") << QStringLiteral("SIRANO") << QVariant(QStringLiteral("abc")) << false << 4;
}

void TstDataset::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, found);
    QFETCH(int, recNo);

    MemDataset ds;
    ds.assign(basketTable({0, 1, 1, QVariant()}));
    ds.last(); // a failed locate leaves the cursor here
    QCOMPARE(ds.locate(field, value), found);
    QCOMPARE(ds.recNo(), recNo);
    // An unknown field name throws instead of returning false, whatever row the data table
    // expects.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.locate(u"YOK", 1));
}

// edit copies the current row into a buffer, setFieldValue writes to the buffer, and only post
// stores it and emits rowChanged. fieldByName reads the buffer while value reads the stored cells,
// which is why the two disagree between setFieldValue and post.
void TstDataset::editPostAndAppend()
{
    MemDataset ds;
    ds.assign(basketTable({0, 0}));
    QSignalSpy changed(&ds, &MemDataset::rowChanged);
    QSignalSpy appended(&ds, &MemDataset::rowsAppended);

    // The basket's selection mark: edit, set, post the current line.
    QVERIFY(ds.locate(u"SIRANO", 101));
    ds.edit();
    QCOMPARE(ds.state(), MemDataset::State::Edit);
    ds.setFieldValue(u"SEC", 1);
    QCOMPARE(ds.fieldByName(u"SEC").toInt(), 1);  // the edit buffer
    QCOMPARE(ds.value(1, 2).toInt(), 0);         // not stored before post
    ds.post();
    QCOMPARE(ds.state(), MemDataset::State::Browse);
    QCOMPARE(ds.value(1, 2).toInt(), 1);
    QCOMPARE(changed.count(), 1);
    // The first argument of rowChanged is the zero-based row, 1 for SIRANO 101.
    QCOMPARE(changed.at(0).at(0).toInt(), 1);

    // Cancel drops the buffer.
    ds.edit();
    ds.setFieldValue(u"STOKADI", QStringLiteral("değişmedi"));
    ds.cancel();
    QCOMPARE(ds.fieldByName(u"STOKADI").toString(), QStringLiteral("Parça 101"));

    // Moving away posts a pending edit.
    ds.edit();
    ds.setFieldValue(u"SEC", 0);
    // first() is called while in Edit state, so it posts the buffer before moving, and the SEC set
    // back to 0 reaches the stored row.
    ds.first();
    QCOMPARE(ds.value(1, 2).toInt(), 0);

    // Append + post adds a row at the end and makes it current; values take the column type.
    ds.append();
    // The text "300" is converted into an Int32 cell and 7 into a Double cell. STOKADI is never
    // set, so the new row holds null there.
    ds.setFieldValue(u"SIRANO", QStringLiteral("300"));
    ds.setFieldValue(u"TUTAR", 7);
    ds.post();
    QCOMPARE(ds.rowCount(), 3);
    QCOMPARE(ds.recNo(), 3);
    QCOMPARE(ds.value(2, 0).typeId(), QMetaType::Int);
    QCOMPARE(ds.value(2, 0).toInt(), 300);
    QCOMPARE(ds.value(2, 3).typeId(), QMetaType::Double);
    QVERIFY(ds.value(2, 1).isNull());
    QCOMPARE(appended.count(), 1);

    // emptyDataSet removes only the rows. Unlike close, it leaves the dataset active with its four
    // columns.
    ds.emptyDataSet();
    QVERIFY(ds.active());
    QCOMPARE(ds.rowCount(), 0);
    QCOMPARE(ds.columnCount(), 4);
}

// Each guard throws DatasetError. edit needs an active dataset with a current row. setFieldValue
// needs an edit in progress, a known field and a value that converts to the column type. The text
// "bir" cannot become an Int32, while a null QVariant is accepted by any column and posts as a
// null cell.
void TstDataset::editErrors()
{
    MemDataset ds;
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.edit()); // closed
    ds.setColumns(basketTable({}).columns);
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.edit()); // no row
    ds.assign(basketTable({0}));
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setFieldValue(u"SEC", 1)); // not editing
    ds.edit();
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setFieldValue(u"YOK", 1));
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setFieldValue(u"SEC", QStringLiteral("bir")));
    ds.setFieldValue(u"SEC", QVariant()); // null fits every column
    ds.post();
    QVERIFY(ds.value(0, 2).isNull());
}

// AnyRowSelected walks from the first row and stops on the first row whose SEC is 1, so the cursor
// ends there. When no row matches, it walks on to eof, which leaves recNo on the last row. Only
// the value 1 counts: both null and 2 are walked past. On a closed dataset neither helper moves,
// and recNo stays 0.
void TstDataset::hasRowsAndAnyRowSelected_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QVariantList>("sec");
    QTest::addColumn<bool>("hasRows");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("recNoAfter");

    // The cursor starts on the last row, so "not moved" shows as the last row's number.
    QTest::newRow("closed") << false << QVariantList{} << false << false << 0;
    QTest::newRow("open, no rows") << true << QVariantList{} << false << false << 0;
    QTest::newRow("none selected") << true << QVariantList{0, 0, 0} << true << false << 3;
    QTest::newRow("first selected") << true << QVariantList{1, 0, 0} << true << true << 1;
    QTest::newRow("second selected") << true << QVariantList{0, 1, 1} << true << true << 2;
    QTest::newRow("last selected") << true << QVariantList{0, 0, 1} << true << true << 3;
    QTest::newRow("null and 2 are not selected") << true << QVariantList{QVariant(), 2, 0} << true << false << 3;
}

void TstDataset::hasRowsAndAnyRowSelected()
{
    QFETCH(bool, open);
    QFETCH(QVariantList, sec);
    QFETCH(bool, hasRows);
    QFETCH(bool, selected);
    QFETCH(int, recNoAfter);

    MemDataset ds;
    if (open) {
        ds.assign(basketTable(sec));
        // Starting on the last row makes any move visible: the row {0, 1, 1} ending on recNo 2
        // shows the walk began at the top and not at the cursor.
        ds.last();
    }
    QCOMPARE(HasRows(ds), hasRows);
    QCOMPARE(AnyRowSelected(ds), selected);
    QCOMPARE(ds.recNo(), recNoAfter);
    if (hasRows && !selected)
        QVERIFY(ds.eof()); // walked past the last row
}

// The locale supplies the separators, so the same money pattern gives "1.234,50" in Turkish and
// "1,234.50" in C. A '#' digit is shown only when needed: 0.5 under "#,###,##.00" in Turkish
// prints no integer digit, just the decimal comma and 50. "0.##" drops trailing zero decimals, so
// 5.0 prints "5".
void TstDataset::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QString money = kMoneyDisplayFormat;
    const QLocale c = QLocale::c();
    QTest::newRow("tr thousands") << money << 1234.5 << kTurkish << QStringLiteral("1.234,50");
    QTest::newRow("tr below one") << money << 0.5 << kTurkish << QStringLiteral("0,50");
    QTest::newRow("tr negative millions") << money << -1234567.891 << kTurkish << QStringLiteral("-1.234.567,89");
    QTest::newRow("tr zero") << money << 0.0 << kTurkish << QStringLiteral("0,00");
    QTest::newRow("tr no grouping below 1000") << money << 999.0 << kTurkish << QStringLiteral("999,00");
    // 2.675 has no exact binary form and is stored just below 2.675, so rounding the binary value
    // to two places would give 2.67. The expected "2,68" requires rounding on the decimal digits.
    // -0.125 is exact in binary, a true half, and rounds away from zero to -0.13.
    QTest::newRow("half away from zero") << money << 2.675 << kTurkish << QStringLiteral("2,68");
    QTest::newRow("negative half away from zero") << money << -0.125 << kTurkish << QStringLiteral("-0,13");
    // 999.995 rounds up to 1000.00, and the carry adds a fourth integer digit that now needs a
    // group separator.
    QTest::newRow("rounding carries into grouping") << money << 999.995 << kTurkish << QStringLiteral("1.000,00");
    // -0.001 rounds to zero, and the result must carry no minus sign.
    QTest::newRow("tiny negative shows no sign") << money << -0.001 << kTurkish << QStringLiteral("0,00");
    // Four digit groups are printed, and the third decimal, 5, rounds the cents up to 35.
    QTest::newRow("large") << money << 123456789012.345 << kTurkish << QStringLiteral("123.456.789.012,35");
    QTest::newRow("C locale") << money << 1234.5 << c << QStringLiteral("1,234.50");
    QTest::newRow("optional integer digit") << QStringLiteral("#,###,##.00") << 0.5 << kTurkish << QStringLiteral(",50");
    QTest::newRow("optional decimals") << QStringLiteral("0.##") << 5.0 << c << QStringLiteral("5");
    QTest::newRow("optional decimals kept") << QStringLiteral("0.##") << 5.129 << c << QStringLiteral("5.13");
    // "#,##0" has no decimal part, so 1234567.5 rounds half away from zero to 1234568 before
    // grouping.
    QTest::newRow("no decimals") << QStringLiteral("#,##0") << 1234567.5 << c << QStringLiteral("1,234,568");
}

// RoundMoney2 rounds to two decimals, half away from zero, and meets the same binary cases as the
// formatting rows. 2.675 and -2.675 must give ±2.68, -0.005 gives -0.01, and 1.004 drops to 1.0.
void TstDataset::roundMoney2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("half up") << 2.675 << 2.68;
    QTest::newRow("half away from zero below") << -2.675 << -2.68;
    QTest::newRow("below half") << 1.004 << 1.0;
    QTest::newRow("no leading digit") << 0.5 << 0.5;
    QTest::newRow("negative without leading digit") << -0.005 << -0.01;
    QTest::newRow("thousands") << 1234567.891 << 1234567.89;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("exact") << 19.99 << 19.99;
}

void TstDataset::roundMoney2()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    // The same under Turkish and English separators.
    for (const QLocale& locale : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::English, QLocale::UnitedStates)})
        QCOMPARE(RoundMoney2(value, locale), rounded);
}

void TstDataset::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(pattern, value, locale), expected);
}

// SetFloatDisplayFormat sets kMoneyDisplayFormat only on Double columns. The Int32, Text and
// DateTime columns keep an empty format and their plain display text. Before the call, a double is
// shown through the dataset locale alone, as "1234,5", with no grouping and no padding of the
// decimals.
void TstDataset::floatDisplayFormatOnlyOnDoubleColumns()
{
    MemDataset ds;
    ds.setLocale(kTurkish);
    TableData t;
    t.columns = {{QStringLiteral("ADET"), FieldType::Int32},
                 {QStringLiteral("FIYAT"), FieldType::Double},
                 {QStringLiteral("ADI"), FieldType::Text},
                 {QStringLiteral("TARIH"), FieldType::DateTime}};
    t.rows.push_back({12345, 1234.5, QStringLiteral("1234.5"), oleToDateTime(46000.5)});
    ds.assign(t);
    QCOMPARE(ds.displayText(0, 1), QStringLiteral("1234,5")); // plain until formatted

    SetFloatDisplayFormat(ds);
    QCOMPARE(ds.column(0).displayFormat, QString());
    QCOMPARE(ds.column(1).displayFormat, kMoneyDisplayFormat);
    QCOMPARE(ds.column(2).displayFormat, QString());
    QCOMPARE(ds.column(3).displayFormat, QString());
    QCOMPARE(ds.displayText(0, 0), QStringLiteral("12345"));
    QCOMPARE(ds.displayText(0, 1), QStringLiteral("1.234,50"));
    // The Text cell "1234.5" looks like a number but stays exactly as written, since only Double
    // columns are formatted.
    QCOMPARE(ds.displayText(0, 2), QStringLiteral("1234.5"));
    QVERIFY(ds.displayText(0, 3).startsWith(QStringLiteral("9.12.2025"))
            || ds.displayText(0, 3).startsWith(QStringLiteral("09.12.2025")));

    // A dataset without floating-point columns is unchanged.
    MemDataset plain;
    TableData p;
    p.columns = {{QStringLiteral("N"), FieldType::Int64}, {QStringLiteral("T"), FieldType::Text}};
    plain.assign(p);
    // Spying on displayFormatChanged shows that a dataset with no Double column is sent no
    // notification at all, not merely left with unchanged formats.
    QSignalSpy formats(&plain, &MemDataset::displayFormatChanged);
    SetFloatDisplayFormat(plain);
    QCOMPARE(formats.count(), 0);
    QCOMPARE(plain.column(0).displayFormat, QString());
}

// CopyReaderToDataset replaces the column definitions with the reader's and copies the reader's
// rows. SEC, a name only the old columns had, is no longer found, and columnIndex gives -1. The
// copy sets no display format of its own: FIYAT is a Double column but stays unformatted here.
void TstDataset::readerCopyReplacesColumnsAndRows()
{
    MemDataset ds;
    ds.assign(basketTable({0, 1, 0}));
    SetFloatDisplayFormat(ds);

    TableData next;
    next.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},
                    {QStringLiteral("FIYAT"), FieldType::Double},
                    {QStringLiteral("RESIMVAR"), FieldType::Boolean}};
    next.rows = {{1, 10.0, true}, {2, QVariant(), false}};
    // The reader hands out the table's rows in order, and the copy draws on it until it has no
    // next row.
    TableReader reader(next);
    CopyReaderToDataset(reader, ds);

    QCOMPARE(ds.columnDefs(), next.columns);
    QCOMPARE(ds.column(1).displayFormat, QString()); // formats belonged to the old columns
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.value(0, 0).toInt(), 1);
    QCOMPARE(ds.value(0, 2).toBool(), true);
    QVERIFY(ds.value(1, 1).isNull());
    QCOMPARE(ds.columnIndex(u"SEC"), -1);
    QVERIFY(!reader.next()); // read to the end
}

// The columns come from the reader even when it has no rows. The five-column empty reader replaces
// both the four columns and the one row, and the dataset stays active.
void TstDataset::readerCopyOfEmptyTableKeepsColumns()
{
    MemDataset ds;
    ds.assign(basketTable({0}));
    TableData empty = basketTable({});
    empty.columns.push_back({QStringLiteral("EK"), FieldType::Text});
    TableReader reader(empty);
    CopyReaderToDataset(reader, ds);
    QVERIFY(ds.active());
    QCOMPARE(ds.columnCount(), 5);
    QCOMPARE(ds.rowCount(), 0);
    QVERIFY(!HasRows(ds));
}

// AssignDataPacket swaps in the packet's columns and rows with a single datasetReset and no
// rowsAppended. It leaves the cursor on the first row, recNo 1, where SEC reads 1.
void TstDataset::dataPacketReplacesContentInOneStep()
{
    MemDataset ds;
    ds.assign(wideTable(3, 4));
    QSignalSpy resets(&ds, &MemDataset::datasetReset);
    QSignalSpy appended(&ds, &MemDataset::rowsAppended);
    AssignDataPacket(DataPacket(basketTable({1, 0})), ds);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(appended.count(), 0);
    QCOMPARE(ds.columnDefs(), basketTable({}).columns);
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.fieldByName(u"SEC").toInt(), 1);
}

// DisableControls nests as a count: the inner EnableControls only lowers it, so the views still
// hold the model from before the copy. The outermost EnableControls sends one datasetReset in
// place of the row appends and the format change. The model therefore resets once and inserts
// nothing.
void TstDataset::notificationsSuspendedDuringBulkCopy()
{
    MemDataset ds;
    DatasetModel model;
    model.setDataset(&ds);
    QSignalSpy resets(&ds, &MemDataset::datasetReset);
    QSignalSpy appended(&ds, &MemDataset::rowsAppended);
    QSignalSpy formats(&ds, &MemDataset::displayFormatChanged);
    QSignalSpy modelResets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy modelInserts(&model, &QAbstractItemModel::rowsInserted);

    // 10000 rows by 40 columns, 400000 cells, all copied while notifications are held back.
    TableReader reader(wideTable(10000, 40));
    ds.DisableControls();
    ds.DisableControls(); // nested: only the outermost enable notifies
    CopyReaderToDataset(reader, ds);
    SetFloatDisplayFormat(ds);
    ds.EnableControls();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.rowCount(), 0); // the model has not been told yet
    ds.EnableControls();

    QCOMPARE(resets.count(), 1);
    QCOMPARE(appended.count(), 0);
    QCOMPARE(formats.count(), 0);
    QCOMPARE(modelResets.count(), 1);
    QCOMPARE(modelInserts.count(), 0);
    QCOMPARE(model.rowCount(), 10000);
    QCOMPARE(model.columnCount(), 40);
    // The copy leaves the cursor on the last row, recNo 10000.
    QCOMPARE(ds.recNo(), 10000);

    // A walk with the controls off changes nothing, so it costs the views no reset.
    {
        // ControlsDisabled disables the controls when it is built and enables them when the scope
        // ends. The walk changes no data, and it ends without a further reset.
        ControlsDisabled suspended(ds);
        for (ds.first(); !ds.eof(); ds.next()) {
        }
    }
    QCOMPARE(resets.count(), 1);
    ds.EnableControls(); // unbalanced enable is harmless
    QVERIFY(!ds.controlsDisabled());
}

// LoadReaderIntoDataset lets the DatasetError through, yet the controls are on again, and the
// model already shows the two rows taken before the bad one. A later load that succeeds also sets
// the money format on a Double column such as TUTAR.
void TstDataset::failedLoadLeavesControlsOn()
{
    MemDataset ds;
    DatasetModel model;
    model.setDataset(&ds);
    // A row whose cell does not fit its column stops the copy halfway.
    TableData bad = basketTable({1, 0});
    // SIRANO is an Int32 column and "not a number" cannot be converted, so the third row stops the
    // copy.
    bad.rows.push_back({u"not a number"_qs, u"Parça"_qs, 1, 1.0});
    TableReader reader(bad);
    QVERIFY_THROWS_EXCEPTION(DatasetError, LoadReaderIntoDataset(reader, ds));
    QVERIFY(!ds.controlsDisabled());
    QCOMPARE(model.rowCount(), 2); // the views were told what arrived

    // The next load reaches the views.
    TableReader good(basketTable({1, 1, 0}));
    LoadReaderIntoDataset(good, ds);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(ds.column(ds.columnIndex(u"TUTAR")).displayFormat, kMoneyDisplayFormat);
}

// With the controls on, each change reaches the model as it happens. appendRow arrives as one
// rowsInserted, a post as one dataChanged for its row, and SetFloatDisplayFormat as a dataChanged
// instead of a reset.
void TstDataset::notificationsWhileEnabled()
{
    MemDataset ds;
    ds.assign(basketTable({0}));
    DatasetModel model;
    model.setDataset(&ds);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    ds.appendRow({7, QStringLiteral("yeni"), 0, 1.0});
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("yeni"));

    ds.moveTo(0);
    ds.edit();
    ds.setFieldValue(u"SEC", 1);
    ds.post();
    QCOMPARE(changes.count(), 1);
    // moveTo(0) leaves the appended row, so the dataChanged index names row 0.
    QCOMPARE(changes.at(0).at(0).value<QModelIndex>().row(), 0);

    SetFloatDisplayFormat(ds); // the views repaint, without a reset
    QCOMPARE(changes.count(), 2);
}

// setColumnNames fixes the model's columns by name, in the model's own order and without regard to
// case, so "stokadi" binds to STOKADI. OEMNO is not a dataset column, so datasetColumn maps it to
// -1. DisplayRole gives the formatted text, while EditRole and UserRole give the raw double. Row
// 1's TUTAR of 151.5 shows as "151,50" under the Turkish locale and the money format.
void TstDataset::modelBindsColumnsByName()
{
    MemDataset ds;
    ds.setLocale(kTurkish);
    ds.assign(basketTable({1, 0}));
    SetFloatDisplayFormat(ds);

    DatasetModel model;
    model.setColumnNames({QStringLiteral("SEC"), QStringLiteral("OEMNO"), QStringLiteral("TUTAR"), QStringLiteral("stokadi")});
    model.setDataset(&ds);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.datasetColumn(1), -1);

    // A name the dataset lacks shows nothing.
    QVERIFY(!model.data(model.index(0, 1)).isValid());
    QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());

    const QModelIndex tutar = model.index(1, 2);
    QCOMPARE(model.data(tutar).toString(), QStringLiteral("151,50"));
    QCOMPARE(model.data(tutar, Qt::EditRole).toDouble(), 151.5);
    QCOMPARE(model.data(tutar, Qt::UserRole).toDouble(), 151.5);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("Parça 100"));
    // Row 5 is past the two rows, so data returns an invalid QVariant.
    QVERIFY(!model.data(model.index(5, 0)).isValid());

    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("TUTAR"));
    // setHeaderData succeeds, and the new caption replaces the column name as the header text.
    QVERIFY(model.setHeaderData(2, Qt::Horizontal, QStringLiteral("Tutar")));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tutar"));

    // Without a list the model shows every dataset column.
    DatasetModel all;
    all.setDataset(&ds);
    QCOMPARE(all.columnCount(), ds.columnCount());
    QCOMPARE(all.columnNames().at(1), QStringLiteral("STOKADI"));
}

// The model keeps its list of names across a column rebuild and binds them again. After the copy,
// FIYAT, which was missing at first, maps to dataset column 0, and STOKADI, now gone, maps to -1.
// The reset count is only required to be at least one.
void TstDataset::modelFollowsRebuiltColumns()
{
    MemDataset ds;
    ds.assign(basketTable({0}));
    DatasetModel model;
    model.setColumnNames({QStringLiteral("STOKADI"), QStringLiteral("FIYAT")});
    model.setDataset(&ds);
    QCOMPARE(model.datasetColumn(0), 1);
    QCOMPARE(model.datasetColumn(1), -1);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    TableData other;
    other.columns = {{QStringLiteral("FIYAT"), FieldType::Double}};
    other.rows = {{1.0}, {2.0}, {3.0}};
    TableReader reader(other);
    CopyReaderToDataset(reader, ds); // notifications on: one reset for the rebuild, then inserts
    QVERIFY(resets.count() >= 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.datasetColumn(0), -1);
    QCOMPARE(model.datasetColumn(1), 0);
    QVERIFY(!model.data(model.index(2, 0)).isValid());
    // The third FIYAT row holds 3.0, read through EditRole as the raw double, while the unbound
    // column still gives nothing.
    QCOMPARE(model.data(model.index(2, 1), Qt::EditRole).toDouble(), 3.0);

    model.setDataset(nullptr); // detached: no rows
    QCOMPARE(model.rowCount(), 0);
}

// Destroying the dataset detaches it from the model. dataset() returns null, and the model reports
// no rows and invalid data, so a view still holding the model reads nothing from the destroyed
// dataset.
void TstDataset::modelSurvivesDatasetDeletion()
{
    DatasetModel model;
    {
        MemDataset ds;
        ds.assign(basketTable({0, 1}));
        model.setDataset(&ds);
        QCOMPARE(model.rowCount(), 2);
    }
    QCOMPARE(model.dataset(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
}

// Every column type gives the QVariant type it always gave, through assign, appendRow and edits; null
// cells are invalid QVariants with an empty display text.
void TstDataset::valueTypesByColumn_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");

    // FieldType enters the data table as an int and is cast back in the test, so the table column
    // needs no registered metatype for the enum.
    const auto t = [](FieldType f) { return static_cast<int>(f); };
    const QDateTime noon(QDate(2025, 12, 9), QTime(12, 0), Qt::UTC);
    QTest::newRow("text") << t(FieldType::Text) << QVariant(u"Işık Ö"_qs) << QVariant(u"Işık Ö"_qs)
                          << u"Işık Ö"_qs;
    // An empty text is kept as a text value and shows as an empty string, the same text a null
    // cell shows.
    QTest::newRow("empty text") << t(FieldType::Text) << QVariant(u""_qs) << QVariant(u""_qs) << QString();
    QTest::newRow("text from a number")
        << t(FieldType::Text) << QVariant(12) << QVariant(u"12"_qs) << u"12"_qs;
    QTest::newRow("int32") << t(FieldType::Int32) << QVariant(-7) << QVariant(-7) << u"-7"_qs;
    QTest::newRow("int32 from text") << t(FieldType::Int32) << QVariant(u"2147483647"_qs)
                                     << QVariant(2147483647) << u"2147483647"_qs;
    // -9007199254740993 lies beyond 2^53 and would change if it passed through a double, so an
    // Int64 column must keep it exactly.
    QTest::newRow("int64") << t(FieldType::Int64) << QVariant(qlonglong(-9007199254740993LL))
                           << QVariant(qlonglong(-9007199254740993LL)) << u"-9007199254740993"_qs;
    QTest::newRow("double") << t(FieldType::Double) << QVariant(-0.5) << QVariant(-0.5) << u"-0,5"_qs;
    // A Double column stores 3 as 3.0, and the Turkish locale shows it as "3", with no decimals.
    QTest::newRow("double from int") << t(FieldType::Double) << QVariant(3) << QVariant(3.0) << u"3"_qs;
    // Boolean cells show the fixed texts "Evet" and "Hayır", not the stored true and false.
    QTest::newRow("boolean true") << t(FieldType::Boolean) << QVariant(true) << QVariant(true) << u"Evet"_qs;
    QTest::newRow("boolean false") << t(FieldType::Boolean) << QVariant(false) << QVariant(false)
                                   << u"Hayır"_qs;
    QTest::newRow("date-time") << t(FieldType::DateTime) << QVariant(noon) << QVariant(noon)
                               << u"9.12.2025 12:00:00"_qs;
    QTest::newRow("date-time from an OLE number")
        << t(FieldType::DateTime) << QVariant(46000.5) << QVariant(noon) << u"9.12.2025 12:00:00"_qs;
    // A blob shows "(BLOB)" whatever its bytes. The bytes begin with a zero, so the explicit
    // length of 2 is what keeps both of them.
    QTest::newRow("blob") << t(FieldType::Blob) << QVariant(QByteArray("\0\xff", 2))
                          << QVariant(QByteArray("\0\xff", 2)) << u"(BLOB)"_qs;
    // One more row per column type stores a null and expects an invalid QVariant with empty text,
    // with each row named through fieldTypeName.
    for (const FieldType f : {FieldType::Text, FieldType::Int32, FieldType::Int64, FieldType::Double,
                              FieldType::Boolean, FieldType::DateTime, FieldType::Blob})
        QTest::addRow("null %s", qPrintable(fieldTypeName(f)))
            << t(f) << QVariant() << QVariant() << QString();
}

// Each value goes in three ways: by assign, by appendRow, and by an edit of a row appended as
// null. check then compares the type id, the value and the display text of column X in that row.
// Column A holds 1, 2 and 3, so each row has a cell that is never null beside X.
void TstDataset::valueTypesByColumn()
{
    QFETCH(int, type);
    QFETCH(QVariant, in);
    QFETCH(QVariant, stored);
    QFETCH(QString, text);

    const QList<ColumnDef> columns{{u"A"_qs, FieldType::Int32}, {u"X"_qs, static_cast<FieldType>(type)}};
    const auto check = [&](const MemDataset& ds, int row) {
        const QVariant v = ds.value(row, 1);
        QCOMPARE(v.typeId(), stored.typeId());
        QCOMPARE(v, stored);
        QCOMPARE(v.isNull(), stored.isNull());
        const QString shown = ds.displayText(row, 1);
        // Dates show in the locale's short form: compare the day with or without its leading zero.
        if (static_cast<FieldType>(type) == FieldType::DateTime && !text.isEmpty())
            QVERIFY2(shown == text || shown == u'0' + text, qPrintable(shown));
        else
            QCOMPARE(shown, text);
    };

    MemDataset ds;
    ds.setLocale(kTurkish);
    TableData t;
    t.columns = columns;
    t.rows = {{1, in}};
    ds.assign(t);
    check(ds, 0);
    ds.appendRow({2, in});
    check(ds, 1);
    // Written by an edit over a row that held something else.
    ds.appendRow({3, QVariant()});
    ds.edit();
    ds.setFieldValue(u"X", in);
    ds.post();
    check(ds, 2);
    QCOMPARE(ds.fieldByName(u"X"), stored);
    // And found again where it is.
    ds.first();
    // Rows 0 and 1 both hold the value, so a locate from the first row lands on recNo 1. The
    // search value is converted as stored values are, so the OLE number finds the date-time cell
    // and 12 finds the text "12".
    QVERIFY(ds.locate(u"X", in));
    QCOMPARE(ds.recNo(), 1);
}

// A text cell edited to a longer, a shorter and an empty text: the cell reads its new text, the cells
// around it (same column, next rows, other columns) read what they held, and locate finds the new
// text and no longer the old one.
void TstDataset::textEditKeepsItsNeighbours()
{
    MemDataset ds;
    ds.assign(basketTable({0, 1, 0, 1}));
    const QStringList before{u"Parça 100"_qs, u"Parça 101"_qs, u"Parça 102"_qs, u"Parça 103"_qs};
    // The edits make the text longer than before, then one character, then empty, and finally
    // equal to row 0's own text.
    const QStringList edits{u"Çok daha uzun bir parça adı: ĞÜŞİÖÇ ğüşıöç"_qs, u"k"_qs, QString(),
                            u"Parça 100"_qs};
    QStringList expected = before;
    for (const QString& e : edits) {
        QVERIFY(ds.moveTo(1));
        ds.edit();
        ds.setFieldValue(u"STOKADI", e);
        ds.post();
        expected[1] = e;
        // Every row is compared after each edit, so a stored text that disturbed any other cell,
        // in STOKADI or SIRANO, fails at once.
        for (int r = 0; r < ds.rowCount(); ++r) {
            QCOMPARE(ds.value(r, 1).toString(), expected[r]);
            QCOMPARE(ds.displayText(r, 1), expected[r]);
            QCOMPARE(ds.value(r, 0).toInt(), 100 + r);
        }
    }
    // Now rows 0 and 1 both read "Parça 100": the first wins.
    ds.last();
    QVERIFY(ds.locate(u"STOKADI", u"Parça 100"_qs));
    QCOMPARE(ds.currentRow(), 0);
    // "Parça 101" was overwritten by the first edit, so no row holds it any more.
    QVERIFY(!ds.locate(u"STOKADI", u"Parça 101"_qs));
    QVERIFY(ds.locate(u"STOKADI", u"Parça 103"_qs));
    QCOMPARE(ds.currentRow(), 3);
    // An edit that changes nothing, then a cancel, leave the text as it is.
    ds.moveTo(2);
    // An edit posted with no setFieldValue stores the row as it was.
    ds.edit();
    ds.post();
    ds.edit();
    ds.setFieldValue(u"STOKADI", u"vazgeçildi"_qs);
    ds.cancel();
    QCOMPARE(ds.value(2, 1).toString(), u"Parça 102"_qs);
}

// Nulls across the 64-row words of the null bitmap: set by appendRow, by assign, cleared and set again
// by edits; value, displayText, locate and the sums all see the same cells.
void TstDataset::nullBitsAcrossAppendsAndEdits()
{
    const QList<ColumnDef> columns{
        {u"N"_qs, FieldType::Int32}, {u"T"_qs, FieldType::Text}, {u"D"_qs, FieldType::Double}};
    // isNullRow marks rows 0, 63, 126 and 189 through the modulus, plus 64, 127, 128 and 199.
    // Nulls therefore sit on both sides of the first word boundary (63 and 64), on both sides of
    // the second (127 and 128), and on the very last row. The T and D cells go null together,
    // while N never does.
    const auto isNullRow = [](int r) { return r % 63 == 0 || r == 64 || r == 127 || r == 128 || r == 199; };
    TableData t;
    t.columns = columns;
    for (int r = 0; r < 200; ++r)
        t.rows.push_back(isNullRow(r) ? Row{r, QVariant(), QVariant()} : Row{r, u"t%1"_qs.arg(r), r * 0.5});

    MemDataset assigned;
    assigned.assign(t);
    MemDataset appended;
    appended.setColumns(columns);
    for (const Row& row : t.rows)
        appended.appendRow(row);
    // The same checks run on the assigned copy and the appended copy, which set their null marks
    // by different paths.
    for (MemDataset* ds : {&assigned, &appended}) {
        double sum = 0;
        for (int r = 0; r < 200; ++r) {
            QCOMPARE(ds->value(r, 1).isNull(), isNullRow(r));
            QCOMPARE(ds->value(r, 2).isNull(), isNullRow(r));
            QCOMPARE(ds->displayText(r, 1).isEmpty(), isNullRow(r));
            QCOMPARE(ds->value(r, 0).toInt(), r); // the column without nulls has none
            sum += ds->value(r, 2).toDouble();
        }
        QCOMPARE(ds->sumRows(2, nullptr, 200), sum);
        ds->last();
        // From the last row, a locate for a null T returns row 0, the first null.
        QVERIFY(ds->locate(u"T", QVariant()));
        QCOMPARE(ds->currentRow(), 0);
    }

    // Edits across word boundaries: a null becomes a value and a value becomes null; every other cell
    // keeps its state.
    MemDataset& ds = appended;
    std::vector<bool> nullNow(200);
    for (int r = 0; r < 200; ++r)
        nullNow[static_cast<size_t>(r)] = isNullRow(r);
    // Rows 63, 64, 127, 128 and 199 start null and 65 does not, so the loop clears and sets marks
    // on each side of the word boundaries. nullNow tracks the expected state after each post.
    for (const int r : {63, 64, 65, 127, 128, 199}) {
        QVERIFY(ds.moveTo(r));
        const bool wasNull = nullNow[static_cast<size_t>(r)];
        ds.edit();
        ds.setFieldValue(u"T", wasNull ? QVariant(u"yeni %1"_qs.arg(r)) : QVariant());
        ds.setFieldValue(u"D", wasNull ? QVariant(1.25) : QVariant());
        ds.post();
        nullNow[static_cast<size_t>(r)] = !wasNull;
        // All 200 rows are checked after every post, so a mark set or cleared in the neighbouring
        // word is caught at once.
        for (int k = 0; k < 200; ++k) {
            QCOMPARE(ds.value(k, 1).isNull(), nullNow[static_cast<size_t>(k)]);
            QCOMPARE(ds.value(k, 2).isNull(), nullNow[static_cast<size_t>(k)]);
        }
        if (wasNull)
            QCOMPARE(ds.value(r, 1).toString(), u"yeni %1"_qs.arg(r));
    }
    ds.first();
    QVERIFY(ds.locate(u"T", u"yeni 64"_qs));
    QCOMPARE(ds.currentRow(), 64);
    // Row 0 was never edited and is still null, so a locate from the first row for a null D stops
    // there.
    QVERIFY(ds.locate(u"D", QVariant()));
    QCOMPARE(ds.currentRow(), 0);
    QVERIFY(ds.moveTo(0));
    // Row 65's N cell was left alone when its T and D went null, so it is still found by value.
    QVERIFY(ds.locate(u"N", 65));
    // A row appended after the edits starts with clean bits.
    ds.appendRow({200, u"son"_qs, 2.0});
    QVERIFY(!ds.value(200, 1).isNull());
    ds.appendRow({201, QVariant(), QVariant()});
    QVERIFY(ds.value(201, 1).isNull());
    QVERIFY(!ds.value(200, 2).isNull());
}

// Date-times are kept as milliseconds of wall-clock time: every date goes in and comes back as the
// same UTC-tagged QDateTime, including dates before the OLE epoch (1899-12-30), whose OLE numbers are
// negative with a positive fraction.
void TstDataset::dateTimeRoundTrip_data()
{
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QDateTime>("expected");

    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    QTest::newRow("the epoch") << QVariant(utc(1899, 12, 30)) << utc(1899, 12, 30);
    QTest::newRow("OLE 0") << QVariant(0.0) << utc(1899, 12, 30);
    QTest::newRow("a day before the epoch, 06:00") << QVariant(utc(1899, 12, 29, 6)) << utc(1899, 12, 29, 6);
    QTest::newRow("OLE -1.25") << QVariant(-1.25) << utc(1899, 12, 29, 6);
    QTest::newRow("OLE -0.5 (noon of the epoch day)") << QVariant(-0.5) << utc(1899, 12, 30, 12);
    QTest::newRow("1800") << QVariant(utc(1800, 1, 1, 23, 59, 59)) << utc(1800, 1, 1, 23, 59, 59);
    QTest::newRow("milliseconds") << QVariant(utc(2026, 12, 13, 11, 22, 33, 444))
                                  << utc(2026, 12, 13, 11, 22, 33, 444);
    QTest::newRow("OLE afternoon") << QVariant(46000.75) << utc(2025, 12, 9, 18);
    QTest::newRow("leap day") << QVariant(utc(2024, 2, 29, 0, 0, 1)) << utc(2024, 2, 29, 0, 0, 1);
    QTest::newRow("far future") << QVariant(utc(9999, 12, 31, 23, 59, 59, 999))
                                << utc(9999, 12, 31, 23, 59, 59, 999);
}

void TstDataset::dateTimeRoundTrip()
{
    QFETCH(QVariant, in);
    QFETCH(QDateTime, expected);

    const QList<ColumnDef> columns{{u"T"_qs, FieldType::DateTime}};
    MemDataset ds;
    TableData t;
    t.columns = columns;
    t.rows = {{QVariant()}, {in}};
    ds.assign(t);
    QCOMPARE(ds.value(1, 0).typeId(), QMetaType::QDateTime);
    QCOMPARE(ds.value(1, 0).toDateTime(), expected);
    QCOMPARE(ds.value(1, 0).toDateTime().timeSpec(), Qt::UTC);
    // As the reply decoder gives it, and through the OLE number the wire carries.
    const double ole = dateTimeToOle(expected);
    QCOMPARE(oleToDateTime(ole), expected);
    MemDataset fromWire;
    TableData w;
    w.columns = columns;
    w.rows = {{ole}};
    fromWire.assign(w);
    QCOMPARE(fromWire.value(0, 0).toDateTime(), expected);
    // Found by the date and by its OLE number.
    QVERIFY(ds.locate(u"T", expected));
    QCOMPARE(ds.currentRow(), 1);
    ds.first();
    QVERIFY(ds.locate(u"T", ole));
    QCOMPARE(ds.currentRow(), 1);
    // Written by an edit.
    ds.first();
    ds.edit();
    ds.setFieldValue(u"T", in);
    ds.post();
    QCOMPARE(ds.value(0, 0).toDateTime(), expected);
    QCOMPARE(ds.displayText(0, 0), ds.displayText(1, 0));
}

// A row with a cell its column refuses appends nothing, even when the refused cell is the last one:
// every column keeps its length, so the next row lands in the same row everywhere.
void TstDataset::refusedRowLeavesEveryColumnAsItWas()
{
    MemDataset ds;
    ds.assign(basketTable({0, 1}));
    QSignalSpy appended(&ds, &MemDataset::rowsAppended);
    try {
        ds.appendRow({7, u"yeni"_qs, 1, u"yüz"_qs});
        QFAIL("the row was taken");
    } catch (const DatasetError& e) {
        QVERIFY2(e.message().startsWith(u"TUTAR alanına uygun olmayan değer: "_qs), qPrintable(e.message()));
    }
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(appended.count(), 0);
    ds.appendRow({8, u"sonraki"_qs, 0, 2.5});
    QCOMPARE(ds.rowCount(), 3);
    QCOMPARE(ds.value(2, 0).toInt(), 8);
    QCOMPARE(ds.value(2, 1).toString(), u"sonraki"_qs);
    QCOMPARE(ds.value(2, 2).toInt(), 0);
    QCOMPARE(ds.value(2, 3).toDouble(), 2.5);
    QCOMPARE(ds.recNo(), 3);

    // An insert whose buffer holds a refused cell is refused at setFieldValue, and post adds nothing else.
    ds.append();
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.setFieldValue(u"SIRANO", u"yüz"_qs));
    ds.setFieldValue(u"SIRANO", 9);
    ds.post();
    QCOMPARE(ds.rowCount(), 4);
    QVERIFY(ds.value(3, 1).isNull());
}

// More rows than any small buffer holds (past 65,536 and many bitmap words), appended one by one with
// notifications off: the first, a middle and the last rows read back, locate finds the last row, and
// the sum equals the row-by-row sum of the values.
void TstDataset::rowsBeyondManyBitmapWords()
{
    // 70001 rows pass 65536, so the rows checked (65535, 65536 and 65537) straddle 2^16. Every row
    // with r % 1000 == 999 has a null AD, which is why row 999's display text is skipped.
    const int rows = 70001;
    MemDataset ds;
    ds.setColumns({{u"NO"_qs, FieldType::Int64}, {u"AD"_qs, FieldType::Text}, {u"F"_qs, FieldType::Double}});
    {
        // The guard holds notifications back, so the 70001 appends send no per-row notification
        // while the scope lasts.
        ControlsDisabled suspended(ds);
        for (int r = 0; r < rows; ++r)
            ds.appendRow(
                {qlonglong(r) * 3, r % 1000 == 999 ? QVariant() : QVariant(u"satır %1"_qs.arg(r)), r * 0.1});
    }
    QCOMPARE(ds.rowCount(), rows);
    double sum = 0;
    for (int r = 0; r < rows; ++r)
        sum += ds.value(r, 2).toDouble();
    QCOMPARE(ds.sumRows(2, nullptr, rows), sum);
    for (const int r : {0, 999, 65535, 65536, 65537, rows - 1}) {
        QCOMPARE(ds.value(r, 0).toLongLong(), qlonglong(r) * 3);
        QCOMPARE(ds.value(r, 1).isNull(), r % 1000 == 999);
        if (r % 1000 != 999)
            QCOMPARE(ds.displayText(r, 1), u"satır %1"_qs.arg(r));
    }
    ds.first();
    QVERIFY(ds.locate(u"AD", u"satır %1"_qs.arg(rows - 1)));
    QCOMPARE(ds.currentRow(), rows - 1);
    // NO holds r*3, so 196608 finds row 65536.
    QVERIFY(ds.locate(u"NO", qlonglong(65536) * 3));
    QCOMPARE(ds.currentRow(), 65536);
}

// The footer's sums: each column type adds what value().toDouble() gives, nulls add nothing, and the
// rows are added in exactly the order given (1e16 + 1 - 1e16 is 0, 1e16 - 1e16 + 1 is 1).
void TstDataset::sumsAddInTheGivenOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("cells");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<double>("sum");

    const auto t = [](FieldType f) { return static_cast<int>(f); };
    const QVariantList big{1e16, 1.0, -1e16};
    // 1e16 is above 2^53, where doubles are spaced 2 apart, so 1e16 + 1 rounds back to 1e16, and
    // the in-order sum is 0. The order 0, 2, 1 cancels the large values first and keeps the 1. In
    // the order 2, 1, 0, -1e16 + 1 rounds to -1e16, and adding 1e16 then gives 0.
    QTest::newRow("rows in their order") << t(FieldType::Double) << big << QList<int>{} << 0.0;
    QTest::newRow("rows as a view orders them") << t(FieldType::Double) << big << QList<int>{0, 2, 1} << 1.0;
    QTest::newRow("the other way round") << t(FieldType::Double) << big << QList<int>{2, 1, 0} << 0.0;
    // Rows may repeat in an order: row 1 listed twice adds 1.0 twice.
    QTest::newRow("some rows") << t(FieldType::Double) << big << QList<int>{1, 1} << 2.0;
    // The nulls add 0, so the sum is 0.1 + 0.2 computed as the test computes it, which is not
    // exactly 0.3.
    QTest::newRow("nulls") << t(FieldType::Double) << QVariantList{QVariant(), 0.1, QVariant(), 0.2}
                           << QList<int>{} << 0.1 + 0.2;
    // The Int32 maximum plus 1 is summed in double and gives 2147483648, with no integer overflow.
    QTest::newRow("int32") << t(FieldType::Int32) << QVariantList{2147483647, 1, QVariant()} << QList<int>{}
                           << 2147483648.0;
    // 9007199254740993 is 2^53 + 1, which has no double form and converts to 2^53. Subtracting 1
    // then gives 9007199254740991.
    QTest::newRow("int64 beyond 2^53")
        << t(FieldType::Int64) << QVariantList{qlonglong(9007199254740993LL), qlonglong(-1)} << QList<int>{}
        << 9007199254740992.0 - 1.0;
    QTest::newRow("boolean") << t(FieldType::Boolean) << QVariantList{true, false, true} << QList<int>{}
                             << 2.0;
    QTest::newRow("text that reads as numbers")
        << t(FieldType::Text) << QVariantList{u"1.5"_qs, u"abc"_qs, u"2"_qs} << QList<int>{} << 3.5;
    QTest::newRow("rows outside add nothing")
        << t(FieldType::Double) << QVariantList{1.5} << QList<int>{0, 5, -1} << 1.5;
}

void TstDataset::sumsAddInTheGivenOrder()
{
    QFETCH(int, type);
    QFETCH(QVariantList, cells);
    QFETCH(QList<int>, order);
    QFETCH(double, sum);

    MemDataset ds;
    ds.setColumns({{u"X"_qs, static_cast<FieldType>(type)}});
    for (const QVariant& cell : cells)
        ds.appendRow({cell});
    double byValue = 0;
    if (order.isEmpty()) {
        for (int r = 0; r < ds.rowCount(); ++r)
            byValue += ds.value(r, 0).toDouble();
        QCOMPARE(ds.sumRows(0, nullptr, ds.rowCount()), sum);
    } else {
        for (const int r : order)
            byValue += ds.value(r, 0).toDouble();
        QCOMPARE(ds.sumRows(0, order.constData(), static_cast<int>(order.size())), sum);
    }
    QCOMPARE(byValue, sum);
    QCOMPARE(ds.sumRows(1, nullptr, ds.rowCount()), 0.0); // no such column
}

// A table kept by column goes in whole: columns, rows and cells as assign(TableData) gives them, one
// reset and no appends, the cursor on the first row, the table moved from left empty.
void TstDataset::columnTableIsTakenOverWhole()
{
    // byRows gives the reference cells through assign(TableData), and the ColumnTable moved in
    // must give the same values and QVariant types. ds first holds a wide table with the cursor on
    // its last row, so recNo 1 and bof afterwards come from this assign.
    const TableData source = basketTable({1, QVariant(), 0});
    MemDataset byRows;
    byRows.assign(source);

    MemDataset ds;
    ds.assign(wideTable(3, 4));
    ds.last();
    QSignalSpy resets(&ds, &MemDataset::datasetReset);
    QSignalSpy appended(&ds, &MemDataset::rowsAppended);
    ColumnTable table = ColumnTable::fromTableData(source);
    ds.assign(std::move(table));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(appended.count(), 0);
    QCOMPARE(ds.columnDefs(), source.columns);
    QCOMPARE(ds.rowCount(), 3);
    QCOMPARE(ds.recNo(), 1);
    QVERIFY(ds.bof());
    // assign takes the ColumnTable by move and leaves it with rows at 0.
    QCOMPARE(table.rows, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(ds.value(r, c), byRows.value(r, c));
            QCOMPARE(ds.value(r, c).typeId(), byRows.value(r, c).typeId());
        }
    QCOMPARE(ds.columnIndex(u"tutar"), 3);
    // Rows can be appended and edited after it.
    ds.appendRow({200, u"sonra"_qs, 1, 1.0});
    QCOMPARE(ds.rowCount(), 4);
    // The second source row has a null SEC, so locate stops on row 1 before it reaches the
    // appended row.
    QVERIFY(ds.locate(u"SEC", QVariant()));
    QCOMPARE(ds.currentRow(), 1);
}

// A ColumnTable whose arrays disagree with its column definitions throws DatasetError, and the old
// content is already gone by then. The dataset is empty, one datasetReset was sent, the model
// shows no rows, and the controls are on. Three shapes fail: a column one cell short, a column
// declared Int64 over Int32 storage, and fewer data arrays than columns.
void TstDataset::columnTableThatDoesNotFitIsRefused()
{
    MemDataset ds;
    ds.assign(basketTable({0, 1}));
    DatasetModel model;
    model.setDataset(&ds);
    QSignalSpy resets(&ds, &MemDataset::datasetReset);

    ColumnTable shortColumn = ColumnTable::fromTableData(basketTable({1, 1}));
    // data[2] holds SEC, and i32 is its Int32 array. Removing one cell leaves one value for two
    // rows.
    shortColumn.data[2].i32.pop_back(); // SEC one cell short
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.assign(std::move(shortColumn)));
    QCOMPARE(ds.rowCount(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!ds.controlsDisabled());

    ColumnTable wrongType = ColumnTable::fromTableData(basketTable({1}));
    // columns[0] is SIRANO, whose array holds Int32 values.
    wrongType.columns[0].type = FieldType::Int64; // the array is Int32
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.assign(std::move(wrongType)));
    QCOMPARE(ds.rowCount(), 0);

    ColumnTable missingColumn = ColumnTable::fromTableData(basketTable({1}));
    missingColumn.data.pop_back();
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.assign(std::move(missingColumn)));

    // The next good table loads.
    ds.assign(ColumnTable::fromTableData(basketTable({1, 0, 1})));
    QCOMPARE(model.rowCount(), 3);
}

// LoadColumnsIntoDataset ends where LoadReaderIntoDataset ends with the same table: the same cells,
// cursor (the last row), formats, one reset and no appends, controls on; with and without rows, and
// on a dataset whose controls were already off.
void TstDataset::columnLoadEndsAsReaderLoad_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("suspendedAround");
    QTest::newRow("no rows") << 0 << false;
    QTest::newRow("one row") << 1 << false;
    QTest::newRow("rows") << 130 << false;
    QTest::newRow("rows, controls off around the load") << 130 << true;
}

void TstDataset::columnLoadEndsAsReaderLoad()
{
    QFETCH(int, rows);
    QFETCH(bool, suspendedAround);

    QVariantList sec;
    // SEC is null on every third row and otherwise alternates between 1 and 0, so nulls and values
    // mix across 130 rows, past two 64-row words.
    for (int r = 0; r < rows; ++r)
        sec << (r % 3 == 0 ? QVariant() : QVariant(r % 2));
    const TableData table = basketTable(sec);
    struct Outcome
    {
        int resets = 0, appended = 0, formats = 0, modelRows = 0, current = 0;
        bool eof = false, bof = false, disabled = false;
    };
    // load first fills the dataset with an unrelated 2×3 table, attaches a model and spies, and
    // optionally wraps run in DisableControls and EnableControls. It then records the signal
    // counts, the model rows, the cursor and the flags, so each loading path is measured from the
    // same start.
    const auto load = [&](MemDataset& ds, const std::function<void()>& run) {
        ds.assign(wideTable(2, 3));
        DatasetModel model;
        model.setDataset(&ds);
        QSignalSpy resets(&ds, &MemDataset::datasetReset);
        QSignalSpy appended(&ds, &MemDataset::rowsAppended);
        QSignalSpy formats(&ds, &MemDataset::displayFormatChanged);
        if (suspendedAround)
            ds.DisableControls();
        run();
        if (suspendedAround)
            ds.EnableControls();
        return Outcome{static_cast<int>(resets.count()),
                       static_cast<int>(appended.count()),
                       static_cast<int>(formats.count()),
                       model.rowCount(),
                       ds.currentRow(),
                       ds.eof(),
                       ds.bof(),
                       ds.controlsDisabled()};
    };
    MemDataset byReader;
    const Outcome a = load(byReader, [&] {
        TableReader reader(table);
        LoadReaderIntoDataset(reader, byReader);
    });
    MemDataset byColumns;
    const Outcome b =
        load(byColumns, [&] { LoadColumnsIntoDataset(ColumnTable::fromTableData(table), byColumns); });

    // A call's reader holds columns: it is moved in whole, and must end the same way.
    MemDataset byColumnReader;
    const Outcome viaReader = load(byColumnReader, [&] {
        TableReader reader(ColumnTable::fromTableData(table));
        LoadReaderIntoDataset(reader, byColumnReader);
        // A reader over a ColumnTable hands its columns over whole, which leaves its rowCount at
        // 0.
        QCOMPARE(reader.rowCount(), 0);
    });
    QCOMPARE(viaReader.resets, a.resets);
    QCOMPARE(viaReader.appended, a.appended);
    QCOMPARE(viaReader.formats, a.formats);
    QCOMPARE(viaReader.modelRows, a.modelRows);
    QCOMPARE(viaReader.current, a.current);
    QCOMPARE(viaReader.eof, a.eof);
    QCOMPARE(viaReader.bof, a.bof);
    QVERIFY(!viaReader.disabled);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < byReader.columnCount(); ++col)
            QCOMPARE(byColumnReader.value(r, col), byReader.value(r, col));

    // One already read from copies only the rows still ahead of it.
    if (rows > 0) {
        MemDataset rest;
        TableReader reader(ColumnTable::fromTableData(table));
        // next() consumes the first row, so the load copies rows - 1 rows, and the new row 0 holds
        // source row 1.
        QVERIFY(reader.next());
        LoadReaderIntoDataset(reader, rest);
        QCOMPARE(rest.rowCount(), rows - 1);
        if (rows > 1)
            QCOMPARE(rest.value(0, 0), byReader.value(1, 0));
    }

    QCOMPARE(b.resets, a.resets);
    // Exactly one reset, whether or not the controls were off around the load.
    QCOMPARE(b.resets, 1);
    QCOMPARE(b.appended, a.appended);
    QCOMPARE(b.formats, a.formats);
    QCOMPARE(b.modelRows, a.modelRows);
    QCOMPARE(b.modelRows, rows);
    QCOMPARE(b.current, a.current);
    // The cursor ends on the last row, rows - 1, which is -1 when there are no rows.
    QCOMPARE(b.current, rows - 1);
    QCOMPARE(b.eof, a.eof);
    QCOMPARE(b.bof, a.bof);
    QVERIFY(!a.disabled && !b.disabled);
    QCOMPARE(byColumns.columnDefs(), byReader.columnDefs());
    // The display formats must match too, so the column load sets the money format on the Double
    // columns just as the reader load does.
    for (int c = 0; c < byReader.columnCount(); ++c)
        QCOMPARE(byColumns.column(c).displayFormat, byReader.column(c).displayFormat);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < byReader.columnCount(); ++c) {
            QCOMPARE(byColumns.value(r, c), byReader.value(r, c));
            QCOMPARE(byColumns.displayText(r, c), byReader.displayText(r, c));
        }
}

// A reader's rows moved into a column table hold what appendRow would store: rows already of their
// columns' types, rows that need a conversion, short rows; a cell no column can hold stops it with
// the dataset's text.
void TstDataset::readerRowsTakenIntoColumns()
{
    TableData t;
    t.columns = {{u"N"_qs, FieldType::Int32},   {u"AD"_qs, FieldType::Text},    {u"F"_qs, FieldType::Double},
                 {u"B"_qs, FieldType::Boolean}, {u"T"_qs, FieldType::DateTime}, {u"L"_qs, FieldType::Int64},
                 {u"X"_qs, FieldType::Blob}};
    const QDateTime when(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    // Row 2 needs a conversion in every column: "3" to Int32, 3 to text, 3 to double, 0 to false,
    // -1.25 to the date-time in when, 7 to Int64, and an empty blob. -1.25 steps one whole day
    // back from the epoch day, then a quarter day, 6 hours, forward. Row 3 has two cells, and its
    // other columns must come out as appendRow stores them.
    t.rows = {{1, u"bir"_qs, 1.5, true, when, qlonglong(1) << 40, QByteArray("ab")},
              {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
              {u"3"_qs, 3, 3, 0, -1.25, 7, QByteArray()},
              {4, u"kısa"_qs}};
    MemDataset byRows;
    byRows.setColumns(t.columns);
    for (const Row& r : t.rows)
        byRows.appendRow(r);

    TableReader reader(t);
    MemDataset ds;
    // TakeColumns reads the reader to its end, and assign takes the result. It is compared cell by
    // cell and type by type with the copy built by appendRow.
    ds.assign(TakeColumns(reader));
    QVERIFY(!reader.next());
    QCOMPARE(ds.rowCount(), byRows.rowCount());
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int c = 0; c < ds.columnCount(); ++c) {
            QCOMPARE(ds.value(r, c), byRows.value(r, c));
            QCOMPARE(ds.value(r, c).typeId(), byRows.value(r, c).typeId());
        }
    QCOMPARE(ds.value(2, 4).toDateTime(), when);

    TableData bad = t;
    // The added row's first cell cannot be converted for the Int32 column N, so TakeColumns throws
    // with the column name at the start of the message.
    bad.rows.push_back({u"beş"_qs});
    TableReader refused(bad);
    try {
        TakeColumns(refused);
        QFAIL("the table was taken");
    } catch (const DatasetError& e) {
        QVERIFY2(e.message().startsWith(u"N alanına uygun olmayan değer: "_qs), qPrintable(e.message()));
    }
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
