// "Excel Kaydet": workbooks written by the program, read back by independent readers (xlrd and
// LibreOffice), the save dialog's answers and failed writes.

#include "app/core/xlsworkbook.h"
#include "app/kit/spreadsheetexport.h"
#include "app/kit/velungrid.h"
#include "client/dataset.h"
#include "tests/gui/support/guitest.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace velun;

namespace {

// Mixes letters that fit in Latin-1 (Ü, Ö, Ç, ü, ö, ç) with letters outside it (İ, Ğ, Ş, ı, ğ, ş),
// so a writer that cut text down to one byte per character would lose some of them. Several tests
// compare this exact string after a round trip.
const QString kTurkish = QStringLiteral("İĞÜŞÖÇ ığüşöç");

QString readerScript()
{
    // The macro and the literal are joined at compile time, so the reader script is taken from the
    // source tree, not the build folder.
    return QStringLiteral(VELUN_SOURCE_DIR "/tests/tools/readxls.py");
}

// The Debian python has python3-xlrd; a python of its own earlier on PATH may not.
QString pythonWithXlrd()
{
    // The fixed system path is tried before the PATH lookup. The first interpreter that can import
    // xlrd wins.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        // A candidate counts only if it finished within 30 s, exited normally and returned 0,
        // which means the import succeeded.
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    // An empty result makes every xlrd-based test call QSKIP instead of failing.
    return {};
}

// Each sheet: {"name", "nrows", "ncols", "rows": [[{"t": type, "v": value, "f": format}]]}.
QJsonArray readSheets(const QString& python, const QString& path, const QStringList& extra = {})
{
    QProcess p;
    // Any extra arguments go after the workbook path, as in the "--formats" call made by
    // typedCells_data.
    p.start(python, QStringList{readerScript(), path} + extra);
    // The limit is four minutes because the reader must walk workbooks of several megabytes. On a
    // timeout or a non-zero exit, the reader's stderr is printed and an empty array is returned,
    // so the callers' sheet-count comparisons fail rather than crash.
    if (!p.waitForFinished(240000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    // Output that is not valid JSON also ends up as an empty array, because the null document
    // yields an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(u"sheets").toArray();
}

QJsonObject cellAt(const QJsonArray& sheets, int sheet, int row, int col)
{
    // Out-of-range indexes give an undefined QJsonValue at each step, so a missing sheet or row
    // reads as an empty array rather than crashing.
    const QJsonArray cells = sheets.at(sheet).toObject().value(u"rows").toArray().at(row).toArray();
    // Rows may come back shorter than the sheet is wide. A cell past the end of its row is
    // reported as blank, the same as a written empty cell.
    return col < cells.size() ? cells.at(col).toObject() : QJsonObject{{u"t"_qs, u"blank"_qs}};
}

QDateTime wallClock(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // UTC keeps the stored wall clock free of the test machine's time zone, so expected strings
    // such as "2026-03-15 14:35:20" hold anywhere.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Answers save dialogs while it lives; records what they were asked.
class SaveDialogAnswer
{
public:
    // The hook records every request and returns the same answer each time. std::nullopt plays the
    // user pressing Cancel.
    explicit SaveDialogAnswer(std::optional<QString> answer)
    {
        m_previous = setSaveDialogHook([this, answer](const SaveDialogRequest& r) {
            requests.append(r);
            return answer;
        });
    }
    // Restoring the hook found at construction lets instances nest and leaves later tests
    // unaffected.
    ~SaveDialogAnswer() { setSaveDialogHook(m_previous); }
    // Copying is disabled because the installed lambda captures this; a copy would leave the hook
    // recording into the original object.
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    // Public, so tests can count how often the dialog was asked and check its filter, suffix and
    // starting folder.
    QList<SaveDialogRequest> requests;

private:
    SaveDialogHook m_previous;
};

// Writes beyond `bytes` fail while it lives (also for root, whom folder permissions do not stop).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limits are saved so the destructor can put back both the soft and the hard
        // value.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With it
        // ignored, the offending write fails with EFBIG instead, and the export can report the
        // error.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the old signal handler comes back, so no write can trigger
        // the default action in between.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Copying is disabled so the limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

QStandardItemModel* smallGrid(QObject* parent)
{
    // The model is owned by `parent`. Its columns are Kod, Gizli, Adı and Fiyat.
    auto* model = new QStandardItemModel(0, 4, parent);
    model->setHorizontalHeaderLabels({u"Kod"_qs, u"Gizli"_qs, u"Adı"_qs, u"Fiyat"_qs});
    for (int r = 0; r < 3; ++r) {
        QList<QStandardItem*> items;
        // Row r holds code r+1, the text "x", kTurkish and the price 10.5·(r+1). That gives prices
        // 10.5, 21 and 31.5, which exportsTheGridsView checks. Values go in the EditRole.
        for (const QVariant& v : {QVariant(r + 1), QVariant(u"x"_qs), QVariant(kTurkish), QVariant(10.5 * (r + 1))}) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items.append(item);
        }
        model->appendRow(items);
    }
    return model;
}

} // namespace

class TestXlsExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void typedCells_data();
    void typedCells();
    void exportsTheGridsView();
    void exportsAVelunGridAsTheUserSeesIt();
    void tenThousandRecords();
    void recordsBeyondOneSheetGoOnOverFurtherSheets();
    void largeStreamNeedsDifatSectors();
    void libreOfficeReadsTheWorkbook();
    void moreColumnsThanASheetHoldsAreRefused();

    void chosenNameGetsXlsExtension_data();
    void chosenNameGetsXlsExtension();
    void cancelWritesNothing();
    void saveDialogOpensInDocuments();
    void failedWriteKeepsTheOlderFile_data();
    void failedWriteKeepsTheOlderFile();

private:
    // Stays empty when no interpreter with xlrd was found; the xlrd-based tests test this and
    // skip.
    QString m_python;
    // Holds every workbook written during the run and is removed when the test object goes.
    QTemporaryDir m_dir;
    // The reader's output for the single typed workbook, shared by all rows of typedCells so it is
    // written and read only once.
    QJsonArray m_typed;
};

void TestXlsExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_python = pythonWithXlrd();
}

// One column per case: caption, column type, the value written, and what a reader sees.
struct TypedCase
{
    // Becomes the column caption. typedCells matches it against QTest::currentDataTag() to confirm
    // the column lines up with its case.
    const char* tag;
    FieldType type;
    QVariant value;
    QString kind;
    // Left invalid where only the cell type is compared (error and blank cells). Numbers are
    // doubles because JSON numbers come back as double.
    QVariant expected;
    QString format; // empty: not checked
};

static QList<TypedCase> typedCases()
{
    // Each case becomes one column of a one-record workbook: row 0 holds the tags, row 1 the
    // values. Some cases check conversions. For example, 40000 'ş' come back cut to
    // kXlsMaxTextLength, NaN becomes an error cell, and a date of 31.12.1899 is written as text.
    // Empty text, a null variant, a null date and a blob all give blank cells.
    return {
        {"int", FieldType::Int32, 42, u"number"_qs, 42.0, {}},
        {"negative int", FieldType::Int32, -7, u"number"_qs, -7.0, {}},
        {"int beyond RK", FieldType::Int64, qlonglong(10000000000LL), u"number"_qs, 1e10, {}},
        {"int just beyond 30 bits", FieldType::Int64, qlonglong(1) << 29, u"number"_qs, double(1 << 29), {}},
        {"double", FieldType::Double, 1234.5678, u"number"_qs, 1234.5678, u"#,##0.00"_qs},
        {"double not finite", FieldType::Double, std::numeric_limits<double>::quiet_NaN(), u"error"_qs, {}, {}},
        {"turkish text", FieldType::Text, kTurkish, u"text"_qs, kTurkish, {}},
        {"latin text", FieldType::Text, u"FREN BALATASI ÖN"_qs, u"text"_qs, u"FREN BALATASI ÖN"_qs, {}},
        {"text beyond the cell limit", FieldType::Text, QString(40000, u'ş'), u"text"_qs,
         QString(kXlsMaxTextLength, u'ş'), {}},
        {"empty text", FieldType::Text, QString(), u"blank"_qs, {}, {}},
        {"null", FieldType::Int32, QVariant(), u"blank"_qs, {}, {}},
        {"true", FieldType::Boolean, true, u"bool"_qs, true, {}},
        {"false", FieldType::Boolean, false, u"bool"_qs, false, {}},
        {"date", FieldType::DateTime, wallClock(2026, 3, 15), u"date"_qs, u"2026-03-15 00:00:00"_qs, u"dd.mm.yyyy"_qs},
        {"date and time", FieldType::DateTime, wallClock(2026, 3, 15, 14, 35, 20), u"date"_qs,
         u"2026-03-15 14:35:20"_qs, u"dd.mm.yyyy hh:mm"_qs},
        {"local date", FieldType::DateTime, QDateTime(QDate(2025, 12, 31), QTime(23, 59)), u"date"_qs,
         u"2025-12-31 23:59:00"_qs, {}},
        {"date before serial numbers", FieldType::DateTime, wallClock(1899, 12, 31), u"text"_qs,
         u"31.12.1899 00:00"_qs, {}},
        {"null date", FieldType::DateTime, QDateTime(), u"blank"_qs, {}, {}},
        {"text in int column", FieldType::Int32, u"abc"_qs, u"text"_qs, u"abc"_qs, {}},
        {"blob", FieldType::Blob, QByteArray("\x01\x02", 2), u"blank"_qs, {}, {}},
    };
}

void TestXlsExport::typedCells_data()
{
    // Skipping in the data function skips every row of typedCells.
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("format");

    const QList<TypedCase> cases = typedCases();
    // Guards against writing and reading the workbook again if the data function runs a second
    // time.
    if (m_typed.isEmpty()) {
        QList<XlsColumn> columns;
        for (const TypedCase& c : cases)
            columns.append({QString::fromUtf8(c.tag), c.type});
        const QString path = m_dir.filePath(u"typed.xls"_qs);
        // One record is written. The callback fills the record's cells by column index, one case
        // per column.
        QVERIFY(writeXlsWorkbook(path, columns, 1, [&](qsizetype, std::vector<QVariant>& cells) {
            for (qsizetype i = 0; i < cases.size(); ++i)
                cells[size_t(i)] = cases[i].value;
        }));
        // Read with --formats because typedCells compares each cell's "f" entry with the expected
        // number format.
        m_typed = readSheets(m_python, path, {u"--formats"_qs});
        QCOMPARE(m_typed.size(), 1);
    }
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].tag) << i << cases[i].kind << cases[i].expected << cases[i].format;
}

void TestXlsExport::typedCells()
{
    QFETCH(int, col);
    QFETCH(QString, kind);
    QFETCH(QVariant, expected);
    QFETCH(QString, format);

    // Checking the caption first proves the column index refers to the right case before its value
    // is judged.
    QCOMPARE(cellAt(m_typed, 0, 0, col).value(u"v").toString(), QString::fromUtf8(QTest::currentDataTag()));
    const QJsonObject cell = cellAt(m_typed, 0, 1, col);
    QCOMPARE(cell.value(u"t").toString(), kind);
    // An invalid expected value means only the cell type is checked.
    if (expected.isValid())
        QCOMPARE(cell.value(u"v").toVariant(), expected);
    if (!format.isEmpty())
        QCOMPARE(cell.value(u"f").toString(), format);
}

void TestXlsExport::exportsTheGridsView()
{
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    // Shown columns in the grid's order; a grouped row stands for its records.
    QStandardItemModel* model = smallGrid(this);
    // The group item has a single column-0 cell and holds two child records of its own. The model
    // thus has three plain rows and one group.
    auto* group = new QStandardItem(u"Grup"_qs);
    for (int r = 0; r < 2; ++r) {
        QList<QStandardItem*> items;
        // Child codes 100 and 101 with an empty Gizli cell and the price 1.25.
        for (const QVariant& v : {QVariant(100 + r), QVariant(), QVariant(u"Grup satırı %1"_qs.arg(r)), QVariant(1.25)}) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items.append(item);
        }
        group->appendRow(items);
    }
    model->appendRow(group);

    GridExportView view;
    view.model = model;
    // Each entry names a header, a type and a source column. Column 1 (Gizli) is left out and the
    // order differs from the model's: Adı from column 2, then Kod from 0, then Fiyat from 3.
    view.columns = {{u"Adı"_qs, FieldType::Text, 2}, {u"Stok Kodu"_qs, FieldType::Int32, 0},
                    {u"Fiyat"_qs, FieldType::Double, 3}};
    // The user picks ".xlsx", but the file is read back under ".xls", since the export replaces
    // the extension.
    const QString chosen = m_dir.filePath(u"gorunum.xlsx"_qs);
    SaveDialogAnswer answer(chosen);
    QFileDialog dialog;
    ExportGridToSpreadsheet(dialog, view);

    const QJsonArray sheets = readSheets(m_python, m_dir.filePath(u"gorunum.xls"_qs));
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).toObject().value(u"name").toString(), u"Sayfa1"_qs);
    // Six rows: the captions, the three plain records and the group's two children. The group row
    // itself adds no line of its own.
    QCOMPARE(sheets.at(0).toObject().value(u"nrows").toInt(), 6);
    QCOMPARE(sheets.at(0).toObject().value(u"ncols").toInt(), 3);
    QCOMPARE(cellAt(sheets, 0, 0, 0).value(u"v").toString(), u"Adı"_qs);
    QCOMPARE(cellAt(sheets, 0, 0, 1).value(u"v").toString(), u"Stok Kodu"_qs);
    QCOMPARE(cellAt(sheets, 0, 1, 0).value(u"v").toString(), kTurkish);
    // Row 3 is the third record: code 3 and price 10.5·3 = 31.5.
    QCOMPARE(cellAt(sheets, 0, 3, 1).value(u"v").toDouble(), 3.0);
    QCOMPARE(cellAt(sheets, 0, 3, 2).value(u"v").toDouble(), 31.5);
    // Row 5 is the group's second child, so it carries code 101.
    QCOMPARE(cellAt(sheets, 0, 5, 0).value(u"v").toString(), u"Grup satırı 1"_qs);
    QCOMPARE(cellAt(sheets, 0, 5, 1).value(u"v").toDouble(), 101.0);
}

void TestXlsExport::exportsAVelunGridAsTheUserSeesIt()
{
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    MemDataset stok;
    // The dataset's field order differs from the grid's column order, which decides the exported
    // order.
    stok.setColumns({{u"STOKNO"_qs, FieldType::Int32}, {u"GIZLI"_qs, FieldType::Text}, {u"ADI"_qs, FieldType::Text},
                     {u"FIYAT"_qs, FieldType::Double}, {u"TARIH"_qs, FieldType::DateTime}});
    const QStringList names{u"FREN BALATASI"_qs, u"YAĞ FİLTRESİ"_qs, u"FREN BALATASI"_qs};
    for (int r = 0; r < 3; ++r)
        stok.appendRow({r + 1, u"x"_qs, names[r], 10.25 * (r + 1), wallClock(2026, 12, 1 + r)});
    VelunGrid grid;
    // Six grid columns, of which four reach the sheet.
    std::vector<GridColumn> columns(6);
    columns[0].field = u"FIYAT"_qs;
    columns[0].caption = u"Fiyat"_qs;
    columns[1].field = u"STOKNO"_qs;
    columns[1].caption = u"Stok No"_qs;
    columns[2].field = u"GIZLI"_qs;
    columns[2].state = ColumnState::Offered; // hidden: not exported
    columns[3].caption = u"Fiyat Bilgisi"_qs; // drawn by the grid, no value of its own
    columns[3].kind = CellKind::Custom;
    columns[4].field = u"ADI"_qs;
    columns[4].caption = u"Açıklama"_qs;
    // No caption is set, so the header falls back to the field name "TARIH", as the captions list
    // below expects.
    columns[5].field = u"TARIH"_qs;
    grid.setColumns(columns);
    grid.setDataset(&stok);
    // Only the first and third records pass this filter.
    grid.setColumnFilter(u"ADI", {u"FREN BALATASI"_qs});

    SaveDialogAnswer answer(m_dir.filePath(u"izgara.xlsx"_qs));
    QFileDialog dialog;
    ExportGridToSpreadsheet(dialog, grid);

    const QJsonArray sheets = readSheets(m_python, m_dir.filePath(u"izgara.xls"_qs));
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.at(0).toObject().value(u"nrows").toInt(), 3); // captions + the two rows the filter lets through
    // Fiyat, Stok No, Açıklama and TARIH; the hidden and the custom-drawn columns are dropped.
    QCOMPARE(sheets.at(0).toObject().value(u"ncols").toInt(), 4);
    const QStringList captions{u"Fiyat"_qs, u"Stok No"_qs, u"Açıklama"_qs, u"TARIH"_qs};
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(cellAt(sheets, 0, 0, c).value(u"v").toString(), captions[c]);
    QCOMPARE(cellAt(sheets, 0, 1, 0).value(u"v").toDouble(), 10.25);
    // The second data row is the dataset's third record, so its STOKNO is 3.
    QCOMPARE(cellAt(sheets, 0, 2, 1).value(u"v").toDouble(), 3.0);
    QCOMPARE(cellAt(sheets, 0, 2, 2).value(u"v").toString(), u"FREN BALATASI"_qs);
    // A DateTime field comes out as a date cell, not text.
    QCOMPARE(cellAt(sheets, 0, 2, 3).value(u"t").toString(), u"date"_qs);
}

void TestXlsExport::tenThousandRecords()
{
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    // Distinct strings fill the shared string table over many CONTINUE records; the long ones
    // split inside their characters, in one-byte and in two-byte form.
    const QString longTurkish = u"ığüşöç"_qs.repeated(3000);
    const QString longLatin = u"Ölçü "_qs.repeated(5000);
    const QList<XlsColumn> columns{{u"No"_qs, FieldType::Int32}, {u"Açıklama"_qs, FieldType::Text},
                                   {u"Tutar"_qs, FieldType::Double}, {u"Tarih"_qs, FieldType::DateTime},
                                   {u"Seçili"_qs, FieldType::Boolean}};
    const int records = 10000;
    const QString path = m_dir.filePath(u"onbin.xls"_qs);
    // The callback is called once per record index, from 0 up to records − 1.
    QVERIFY(writeXlsWorkbook(path, columns, records, [&](qsizetype i, std::vector<QVariant>& cells) {
        const int n = int(i);
        cells[0] = n;
        cells[1] = n == 5000 ? longTurkish : n == 7000 ? longLatin : u"Parça %1 %2"_qs.arg(n).arg(kTurkish);
        cells[2] = n * 0.25;
        // The date walks through the year and the time through the day. For example, n = 7000
        // gives 7000 % 365 = 65 days, so 2026-03-07, plus 7000 s, so 01:56:40.
        cells[3] = wallClock(2026, 1, 1).addDays(n % 365).addSecs(n);
        cells[4] = n % 3 == 0;
    }));

    const QJsonArray sheets = readSheets(m_python, path);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets.at(0).toObject().value(u"rows").toArray();
    // One caption row plus one row per record.
    QCOMPARE(rows.size(), records + 1);
    for (int n = 0; n < records; ++n) {
        const QJsonArray row = rows.at(n + 1).toArray();
        const QString text = n == 5000 ? longTurkish : n == 7000 ? longLatin : u"Parça %1 %2"_qs.arg(n).arg(kTurkish);
        QCOMPARE(row.at(0).toObject().value(u"v").toDouble(), double(n));
        QCOMPARE(row.at(1).toObject().value(u"v").toString(), text);
        QCOMPARE(row.at(2).toObject().value(u"v").toDouble(), n * 0.25);
        QCOMPARE(row.at(3).toObject().value(u"v").toString(),
                 wallClock(2026, 1, 1).addDays(n % 365).addSecs(n).toString(u"yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(row.at(4).toObject().value(u"v").toBool(), n % 3 == 0);
    }
}

void TestXlsExport::recordsBeyondOneSheetGoOnOverFurtherSheets()
{
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    // Two full sheets plus 10 records left over for a third.
    const qsizetype records = 2 * kXlsRecordsPerSheet + 10;
    const QString path = m_dir.filePath(u"uzun.xls"_qs);
    // Every value is unique, so a record that is lost or written twice across a sheet boundary
    // would break the running count.
    QVERIFY(writeXlsWorkbook(path, {{u"Sıra"_qs, FieldType::Int32}, {u"Kod"_qs, FieldType::Text}}, records,
                             [](qsizetype i, std::vector<QVariant>& cells) {
                                 cells[0] = int(i);
                                 cells[1] = u"K%1"_qs.arg(i);
                             }));

    const QJsonArray sheets = readSheets(m_python, path);
    QCOMPARE(sheets.size(), 3);
    qsizetype next = 0;
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets.at(s).toObject();
        // Sheet names come from xlsSheetName, so the test follows whatever naming it applies.
        QCOMPARE(sheet.value(u"name").toString(), xlsSheetName(s));
        // Each sheet repeats the caption row. The last sheet holds its 10 records plus captions,
        // 11 rows.
        QCOMPARE(sheet.value(u"nrows").toInt(), s < 2 ? int(kXlsRowsPerSheet) : 11);
        const QJsonArray rows = sheet.value(u"rows").toArray();
        QCOMPARE(rows.at(0).toArray().at(0).toObject().value(u"v").toString(), u"Sıra"_qs);
        QCOMPARE(rows.at(0).toArray().at(1).toObject().value(u"v").toString(), u"Kod"_qs);
        // `next` runs on across sheets, so each sheet must continue exactly where the previous one
        // stopped.
        for (qsizetype r = 1; r < rows.size(); ++r, ++next) {
            const QJsonArray row = rows.at(r).toArray();
            QCOMPARE(row.at(0).toObject().value(u"v").toDouble(), double(next));
            QCOMPARE(row.at(1).toObject().value(u"v").toString(), u"K%1"_qs.arg(next));
        }
    }
    // The final count proves that no record went missing past the last sheet.
    QCOMPARE(next, records);
}

void TestXlsExport::largeStreamNeedsDifatSectors()
{
    if (m_python.isEmpty())
        QSKIP("python3-xlrd is not installed (Debian package python3-xlrd)");
    // More than 109 FAT sectors (about 7 MB): the header's FAT list goes on in DIFAT sectors.
    const int records = 2000;
    // Each text is "000042 " style, 7 characters repeated 600 times, 4200 characters. Over 2000
    // records that is some 8.4 million characters, above the roughly 7 MB named above.
    const auto textOf = [](int n) { return u"%1 "_qs.arg(n, 6, 10, QChar(u'0')).repeated(600); };
    const QString path = m_dir.filePath(u"buyuk.xls"_qs);
    QVERIFY(writeXlsWorkbook(path, {{u"Metin"_qs, FieldType::Text}}, records,
                             [&](qsizetype i, std::vector<QVariant>& cells) { cells[0] = textOf(int(i)); }));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(512);
    // Header fields of the compound file are little-endian 32-bit values read straight from the
    // first 512 bytes.
    const auto le32 = [&](int at) { return qFromLittleEndian<quint32>(header.constData() + at); };
    // The field at 0x2C is the FAT sector count; it must pass the 109 that fit in the header.
    QVERIFY2(le32(0x2C) > 109, "expected more FAT sectors than the header lists");
    // The count at 0x48 must be a ceiling division of the FAT sectors beyond the first 109 by 127.
    // For example, 300 FAT sectors give (300 − 109 + 126) / 127 = 2 DIFAT sectors.
    QCOMPARE(le32(0x48), (le32(0x2C) - 109 + 126) / 127);

    const QJsonArray sheets = readSheets(m_python, path);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets.at(0).toObject().value(u"rows").toArray();
    QCOMPARE(rows.size(), records + 1);
    // Every long text must come back whole, which needs the FAT chain through the DIFAT sectors to
    // be right.
    for (int n = 0; n < records; ++n)
        QCOMPARE(rows.at(n + 1).toArray().at(0).toObject().value(u"v").toString(), textOf(n));
}

void TestXlsExport::libreOfficeReadsTheWorkbook()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        QSKIP("soffice is not installed (Debian package libreoffice-calc-nogui)");
    const QString path = m_dir.filePath(u"libre.xls"_qs);
    const QList<XlsColumn> columns{{u"Kod"_qs, FieldType::Int32}, {u"Adı"_qs, FieldType::Text},
                                   {u"Miktar"_qs, FieldType::Double}, {u"Tarih"_qs, FieldType::DateTime},
                                   {u"Seçili"_qs, FieldType::Boolean}};
    QVERIFY(writeXlsWorkbook(path, columns, 3, [](qsizetype i, std::vector<QVariant>& cells) {
        cells[0] = int(i + 1);
        // The second record gets a null name and false, to check an empty text cell and a false
        // Boolean in Calc.
        cells[1] = i == 1 ? QVariant() : QVariant(u"%1 %2"_qs.arg(kTurkish).arg(i));
        cells[2] = 1234.5 * double(i + 1);
        cells[3] = wallClock(2026, 3, 15 + int(i));
        cells[4] = i != 1;
    }));

    QTemporaryDir out;
    // A fresh profile folder keeps the headless run from using or locking the user's own
    // LibreOffice profile. The option wants a file URL, hence QUrl::fromLocalFile.
    QTemporaryDir profile;
    QVERIFY(out.isValid() && profile.isValid());
    QProcess p;
    p.setWorkingDirectory(out.path());
    // A dealer's Calc: numbers come out with Turkish separators, from the number format the workbook stores.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_qs, u"tr_TR.UTF-8"_qs);
    env.insert(u"LANG"_qs, u"tr_TR.UTF-8"_qs);
    p.setProcessEnvironment(env);
    p.start(soffice, {u"-env:UserInstallation="_qs + QUrl::fromLocalFile(profile.path()).toString(), u"--headless"_qs,
                      u"--convert-to"_qs, u"csv:Text - txt - csv (StarCalc):44,34,76,1"_qs, u"--outdir"_qs, out.path(), path});
    QVERIFY2(p.waitForFinished(240000), "soffice did not finish");
    QCOMPARE(p.exitCode(), 0);
    QFile csv(QDir(out.path()).filePath(u"libre.csv"_qs));
    // When no CSV appears, LibreOffice's stderr becomes the failure message.
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Text cells come quoted, numbers bare, dates in the workbook's date format; Calc keeps a Boolean
    // cell as the number 1 or 0 in its standard format.
    const QStringList expected{
        u"\"Kod\",\"Adı\",\"Miktar\",\"Tarih\",\"Seçili\""_qs,
        u"1,\"%1 0\",\"1.234,50\",15.03.2026,1"_qs.arg(kTurkish),
        u"2,,\"2.469,00\",16.03.2026,0"_qs,
        u"3,\"%1 2\",\"3.703,50\",17.03.2026,1"_qs.arg(kTurkish),
    };
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], expected[i]);
}

void TestXlsExport::moreColumnsThanASheetHoldsAreRefused()
{
    QList<XlsColumn> columns;
    // `<=` makes kXlsMaxColumns + 1 columns, one more than a sheet may hold.
    for (int c = 0; c <= kXlsMaxColumns; ++c)
        columns.append({u"K%1"_qs.arg(c), FieldType::Int32});
    const QString path = m_dir.filePath(u"genis.xls"_qs);
    QString error;
    // The callback does nothing, because the write must fail before any record matters.
    QVERIFY(!writeXlsWorkbook(path, columns, 1, [](qsizetype, std::vector<QVariant>&) {}, &error));
    QVERIFY(error.contains(u"256"));
    // A refused export leaves no file at the path.
    QVERIFY(!QFileInfo::exists(path));
}

void TestXlsExport::chosenNameGetsXlsExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("xlsx") << u"liste.xlsx"_qs << u"liste.xls"_qs;
    QTest::newRow("no extension") << u"liste"_qs << u"liste.xls"_qs;
    QTest::newRow("xls") << u"liste.xls"_qs << u"liste.xls"_qs;
    // The dot in the folder "a.b" must not be taken for an extension.
    QTest::newRow("other extension in a dotted folder") << u"a.b/liste.tar"_qs << u"a.b/liste.xls"_qs;
    // Only the last suffix is replaced, so "tar" stays in the name.
    QTest::newRow("last extension only") << u"liste.tar.gz"_qs << u"liste.tar.xls"_qs;
    QTest::newRow("turkish name") << u"Sipariş Listesi.xlsm"_qs << u"Sipariş Listesi.xls"_qs;
}

void TestXlsExport::chosenNameGetsXlsExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    // Needed by the dotted-folder row. The other rows do not use it.
    QVERIFY(QDir(dir.path()).mkpath(u"a.b"_qs));

    SaveDialogAnswer answer(QDir(dir.path()).filePath(chosen));
    QFileDialog dialog;
    // The model is parented to the dialog and goes with it.
    ExportGridToSpreadsheet(dialog, *smallGrid(&dialog));

    QCOMPARE(answer.requests.size(), 1);
    QCOMPARE(answer.requests[0].nameFilter, u"Excel (*.xls*)"_qs);
    // No default suffix is given to the dialog; the export appends ".xls" itself.
    QCOMPARE(answer.requests[0].defaultSuffix, QString());
    const QFileInfo target(QDir(dir.path()).filePath(written));
    // A real workbook must have been written, at least 4608 bytes. The path is printed on failure.
    QVERIFY2(target.isFile() && target.size() >= 512 + 4096, qPrintable(target.filePath()));
    QStringList files;
    for (const QFileInfo& f : QDir(target.path()).entryInfoList(QDir::Files))
        files << f.fileName();
    // The folder must hold only the final name, with no file under the chosen extension and no
    // temporary file left.
    QCOMPARE(files, QStringList{target.fileName()});
}

void TestXlsExport::cancelWritesNothing()
{
    QTemporaryDir dir;
    SaveDialogAnswer answer(std::nullopt);
    test::MessageDialogRecorder messages;
    QFileDialog dialog;
    dialog.setDirectory(dir.path());
    ExportGridToSpreadsheet(dialog, *smallGrid(&dialog));

    QCOMPARE(answer.requests.size(), 1);
    // Cancelling creates no file in the folder the dialog opened in.
    QVERIFY(QDir(dir.path()).isEmpty());
    // Cancelling is not an error, so no message box is shown.
    QCOMPARE(messages.count(), 0);
}

void TestXlsExport::saveDialogOpensInDocuments()
{
    // The desktop's Documents folder as the user's folder settings name it.
    QTemporaryDir config;
    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath(u"Belgeler"_qs);
    QVERIFY(QDir().mkpath(documents));
    // On Linux, QStandardPaths takes the Documents folder from user-dirs.dirs under
    // XDG_CONFIG_HOME, so this file points it at the temporary "Belgeler".
    QFile dirs(QDir(config.path()).filePath(u"user-dirs.dirs"_qs));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    SaveDialogAnswer answer(std::nullopt);
    QFileDialog dialog;
    ExportGridToSpreadsheet(dialog, *smallGrid(&dialog));
    // Where the user went last time is where the same window's dialog opens next.
    dialog.setDirectory(home.path());
    // The dialog's own directory, set here, is the folder the next request must name.
    ExportGridToSpreadsheet(dialog, *smallGrid(&dialog));
    // Without a Documents folder: the home folder, never the program's working folder.
    QVERIFY(QDir(documents).removeRecursively());
    QFileDialog another;
    // A new dialog has no folder of its own, so the missing Documents folder leads to the real
    // home.
    ExportGridToSpreadsheet(another, *smallGrid(&another));
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the variable changed for later tests.
    qputenv("XDG_CONFIG_HOME", previousConfig);

    QCOMPARE(answer.requests.size(), 3);
    QCOMPARE(answer.requests[0].directory, documents);
    QCOMPARE(answer.requests[1].directory, home.path());
    QCOMPARE(answer.requests[2].directory, QDir::homePath());
}

void TestXlsExport::failedWriteKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("disk full while writing") << u"limit"_qs;
    QTest::newRow("folder not writable") << u"readonly"_qs;
    QTest::newRow("a folder of that name") << u"folder"_qs;
    QTest::newRow("folder missing") << u"missing"_qs;
}

void TestXlsExport::failedWriteKeepsTheOlderFile()
{
    QFETCH(QString, failure);
    // Root ignores folder permissions, so the read-only row could not fail for root.
    if (failure == u"readonly" && geteuid() == 0)
        QSKIP("folder permissions do not stop root; the disk-full row covers a failed write");
    QTemporaryDir dir;
    // In the "missing" row the target lies in the subfolder "yok", which is never created.
    const QString folder = failure == u"missing" ? dir.filePath(u"yok"_qs) : dir.path();
    const QString target = QDir(folder).filePath(u"liste.xls"_qs);
    const QByteArray older("older workbook");
    if (failure == u"folder") {
        // A directory under the target's name blocks the file from being written there.
        QVERIFY(QDir(dir.path()).mkdir(u"liste.xls"_qs));
    } else if (failure != u"missing") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(older);
    }

    // Enough records to go beyond the size limit in the middle of the file.
    auto* model = new QStandardItemModel(5000, 2, this);
    for (int r = 0; r < 5000; ++r) {
        model->setData(model->index(r, 0), r);
        model->setData(model->index(r, 1), u"Satır %1"_qs.arg(r));
    }
    SaveDialogAnswer answer(QDir(folder).filePath(u"liste.xlsx"_qs));
    test::MessageDialogRecorder messages;
    QFileDialog dialog;
    {
        // Inside this block so the size limit is lifted before the checks below read files and the
        // folder is removed.
        std::optional<FileSizeLimit> limit;
        if (failure == u"limit")
            limit.emplace(16 * 1024);
        if (failure == u"readonly")
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        ExportGridToSpreadsheet(dialog, *model);
        // Write access is restored in every row so the checks can list the folder and
        // QTemporaryDir can remove it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Exactly one error box, with the fixed Turkish prefix followed by the cause.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, TMsgDlgType::mtError);
    QVERIFY(messages.last().text.startsWith(u"Excel dosyası kaydedilemedi: "_qs));
    if (failure == u"folder") {
        QVERIFY(QFileInfo(target).isDir());
    } else if (failure == u"missing") {
        QVERIFY(!QFileInfo::exists(folder));
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), older);
        // No half-written temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"liste.xls"_qs});
    }
}

// QTEST_MAIN creates the application object that QFileDialog needs, then runs the slots in
// declaration order.
QTEST_MAIN(TestXlsExport)
#include "tst_xlsexport.moc"
