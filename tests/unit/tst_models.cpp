// The grid's models under Qt's own model checker (QAbstractItemModelTester): the dataset model and
// the filter proxy over it, wired as the grid wires them, through loads, appends, edits of the
// selection mark, formats, column changes, filters, sorts, resets and the grid's load brackets.
// After every step the proxy's rows must show what the dataset holds.

#include "app/kit/gridfilter.h"
#include "client/dataset.h"
#include "client/datasetmodel.h"
#include "client/displayformat.h"
#include "client/resultvalues.h"
#include "protocol/tabledata.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <memory>

using namespace velun;

namespace {

enum class Step
{
    Load,          // the dataset's columns and rows replaced in one step (a reset)
    BulkLoad,      // a load with the controls disabled, as every load of the program runs
    StreamedLoad,  // a copy with notifications on: the rebuild, then one append per row
    LoadOther,     // a table with other columns: the model's names bind anew
    Append,        // one row added at the end
    InsertAndPost, // append, set the fields, post
    ToggleAllSec,  // every row's selection mark changed through edit and post
    ToggleOneSec,  // the second row's mark changed
    Format,        // the money format and another locale
    Empty,         // every row dropped
    CloseAndOpen,  // closed (rows dropped), opened again
    Rename,        // other column names on the model
    AllColumns,    // the model shows every dataset column
    Caption,       // a header caption of its own
    Detach,        // the grid's load bracket: the model detached ...
    Attach,        // ... and attached again
    FilterSec,     // only marked rows
    FilterName,    // two names
    ClearFilters,
    SortByName,
    SortByAmountDescending,
    Unsort,
    DropDataset, // the dataset deleted under the model
};

TableData basketTable(int rows, int first = 100)
{
    TableData t;
    t.columns = {{QStringLiteral("SIRANO"), FieldType::Int32},
                 {QStringLiteral("STOKADI"), FieldType::Text},
                 {QStringLiteral("SEC"), FieldType::Int32},
                 {QStringLiteral("TUTAR"), FieldType::Double}};
    for (int i = 0; i < rows; ++i) {
        const int sirano = first + i;
        // Names out of order and repeated, some amounts equal, some cells null.
        t.rows.push_back({sirano, QStringLiteral("Parça %1").arg((i * 7) % 5),
                          i % 3 == 0 ? QVariant(0) : QVariant(1),
                          i % 4 == 3 ? QVariant() : QVariant((i % 6) * 12.5)});
    }
    return t;
}

TableData otherTable()
{
    TableData t;
    t.columns = {{QStringLiteral("TUTAR"), FieldType::Double}, {QStringLiteral("KOD"), FieldType::Text}};
    for (int i = 0; i < 9; ++i)
        t.rows.push_back({i * 1.25, QStringLiteral("K-%1").arg(9 - i)});
    return t;
}

const QStringList kColumns = {QStringLiteral("SEC"), QStringLiteral("STOKADI"), QStringLiteral("TUTAR"),
                              QStringLiteral("SIRANO"), QStringLiteral("OEMNO")}; // OEMNO: not in the data

} // namespace

Q_DECLARE_METATYPE(Step)

class TstModels : public QObject
{
    Q_OBJECT

private slots:
    void modelsHoldTogether_data();
    void modelsHoldTogether();
};

void TstModels::modelsHoldTogether_data()
{
    QTest::addColumn<QList<Step>>("steps");
    using S = Step;
    QTest::newRow("loads") << QList<S>{S::Load, S::Load, S::BulkLoad, S::StreamedLoad, S::Empty, S::Load};
    QTest::newRow("appends") << QList<S>{S::Load,   S::Append, S::InsertAndPost,
                                         S::Append, S::Empty,  S::Append};
    QTest::newRow("selection marks") << QList<S>{S::Load, S::ToggleAllSec, S::ToggleOneSec, S::ToggleAllSec};
    QTest::newRow("formats") << QList<S>{S::Load, S::Format, S::Empty, S::Format};
    QTest::newRow("columns") << QList<S>{S::Load, S::Rename,  S::LoadOther, S::AllColumns,
                                         S::Load, S::Caption, S::LoadOther, S::Rename};
    QTest::newRow("close and open") << QList<S>{S::Load, S::CloseAndOpen, S::Append, S::CloseAndOpen};
    QTest::newRow("filters") << QList<S>{S::Load, S::FilterSec, S::FilterName, S::ClearFilters,
                                         S::FilterName};
    QTest::newRow("sorts") << QList<S>{S::Load, S::SortByName, S::SortByAmountDescending, S::Unsort,
                                       S::SortByName};
    QTest::newRow("marks while filtered and sorted")
        << QList<S>{S::Load, S::FilterSec, S::SortByAmountDescending, S::ToggleAllSec, S::ToggleOneSec};
    QTest::newRow("appends while filtered and sorted")
        << QList<S>{S::Load, S::FilterSec, S::SortByName, S::Append, S::InsertAndPost, S::Append};
    QTest::newRow("loads while filtered and sorted") << QList<S>{
        S::Load, S::FilterName, S::SortByName, S::Load, S::BulkLoad, S::StreamedLoad, S::LoadOther};
    QTest::newRow("the grid's load brackets")
        << QList<S>{S::Load,     S::SortByName, S::FilterSec, S::ClearFilters, S::Detach,
                    S::BulkLoad, S::Attach,     S::Detach,    S::Attach,       S::ToggleOneSec};
    QTest::newRow("format while detached") << QList<S>{S::Load, S::Detach, S::Format, S::Append, S::Attach};
    QTest::newRow("dataset gone while sorted")
        << QList<S>{S::Load, S::SortByAmountDescending, S::DropDataset};
    QTest::newRow("dataset gone while filtered") << QList<S>{S::Load, S::FilterSec, S::DropDataset};
}

void TstModels::modelsHoldTogether()
{
    QFETCH(QList<Step>, steps);
    auto data = std::make_unique<MemDataset>();
    data->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    // As the grid has them: the model's columns by name, the proxy not dynamic, sorting the stored values.
    DatasetModel model;
    model.setColumnNames(kColumns);
    model.setDataset(data.get());
    GridFilterProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    bool attached = true;
    int loads = 0;

    const auto column = [&](const QString& name) { return model.modelColumn(name); };
    for (const Step step : steps) {
        switch (step) {
        case Step::Load:
            data->assign(basketTable(12 + loads, 100 + 50 * loads));
            ++loads;
            break;
        case Step::BulkLoad: {
            TableReader reader(basketTable(20 + loads, 100 + 50 * loads));
            ++loads;
            LoadReaderIntoDataset(reader, *data);
            break;
        }
        case Step::StreamedLoad: {
            TableReader reader(basketTable(7 + loads, 100 + 50 * loads));
            ++loads;
            CopyReaderToDataset(reader, *data);
            break;
        }
        case Step::LoadOther:
            data->assign(otherTable());
            break;
        case Step::Append: {
            Row row(static_cast<size_t>(data->columnCount()));
            for (int c = 0; c < data->columnCount(); ++c)
                if (data->column(c).type != FieldType::Text)
                    row[static_cast<size_t>(c)] = 1;
            data->appendRow(std::move(row));
            break;
        }
        case Step::InsertAndPost:
            data->append();
            if (data->columnIndex(u"STOKADI") >= 0)
                data->setFieldValue(u"STOKADI", QStringLiteral("Parça 0"));
            if (data->columnIndex(u"SEC") >= 0)
                data->setFieldValue(u"SEC", 1);
            data->post();
            break;
        case Step::ToggleAllSec:
            for (int r = 0; r < data->rowCount(); ++r) {
                data->moveTo(r);
                data->edit();
                data->setFieldValue(u"SEC", data->fieldByName(u"SEC").toInt() == 1 ? 0 : 1);
                data->post();
            }
            break;
        case Step::ToggleOneSec:
            QVERIFY(data->moveTo(1));
            data->edit();
            data->setFieldValue(u"SEC", data->fieldByName(u"SEC").toInt() == 1 ? 0 : 1);
            data->post();
            break;
        case Step::Format:
            SetFloatDisplayFormat(*data);
            data->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
            break;
        case Step::Empty:
            data->emptyDataSet();
            break;
        case Step::CloseAndOpen:
            data->close();
            data->open();
            break;
        case Step::Rename:
            proxy.clearFilters(); // as the grid does before it changes the columns
            model.setColumnNames({QStringLiteral("TUTAR"), QStringLiteral("KOD"), QStringLiteral("SEC")});
            break;
        case Step::AllColumns:
            proxy.clearFilters();
            model.setColumnNames({});
            break;
        case Step::Caption:
            QVERIFY(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Seç")));
            break;
        case Step::Detach:
            proxy.clearFilters();
            model.setDataset(nullptr);
            attached = false;
            break;
        case Step::Attach:
            model.setDataset(data.get());
            attached = true;
            break;
        case Step::FilterSec:
            proxy.setColumnFilter(column(QStringLiteral("SEC")), {QStringLiteral("1")});
            break;
        case Step::FilterName:
            proxy.setColumnFilter(column(QStringLiteral("STOKADI")),
                                  {QStringLiteral("Parça 0"), QStringLiteral("Parça 3")});
            break;
        case Step::ClearFilters:
            proxy.clearFilters();
            break;
        case Step::SortByName:
            proxy.sort(column(QStringLiteral("STOKADI")), Qt::AscendingOrder);
            break;
        case Step::SortByAmountDescending:
            proxy.sort(column(QStringLiteral("TUTAR")), Qt::DescendingOrder);
            break;
        case Step::Unsort:
            proxy.sort(-1);
            break;
        case Step::DropDataset:
            data.reset();
            attached = false;
            break;
        }
        if (QTest::currentTestFailed())
            return;

        // What the proxy shows is what the dataset holds, row by row.
        const int datasetRows = attached && data ? data->rowCount() : 0;
        QCOMPARE(model.rowCount(), datasetRows);
        QVERIFY(proxy.rowCount() <= datasetRows);
        for (int r = 0; r < proxy.rowCount(); ++r) {
            const int sourceRow = proxy.mapToSource(proxy.index(r, 0)).row();
            QVERIFY(sourceRow >= 0 && sourceRow < datasetRows);
            for (int c = 0; c < proxy.columnCount(); ++c) {
                const int dc = model.datasetColumn(c);
                QCOMPARE(proxy.index(r, c).data().toString(),
                         dc < 0 ? QString() : data->displayText(sourceRow, dc));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TstModels)
#include "tst_models.moc"
