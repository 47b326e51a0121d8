/*
 * Imports a catalogue CSV into stock items. The header row becomes a list of Column rules through
 * knownColumn, which also takes the store's warehouse names as columns. Each later record becomes
 * an ItemRow through readRow, which checks every number against its column's range, and a barcode
 * repeated across rows is refused. All of this happens before any write. Only then does writeRow
 * run, row by row inside one store.transaction call. It updates the item found by barcode or adds
 * a new one, then sets its OEM numbers, warehouse quantities and goods on the way.
 */
#include "server/admin/catalogueimport.h"

#include "server/admin/csvfile.h"

#include <QHash>
#include <QMap>
#include <QVariant>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace velun::appserver {
namespace {

using csv::refuse;

// ---- the columns --------------------------------------------------------------------------------

enum class Kind { Text, Integer, Number, Flag, Oem, Quantity, OnTheWay };

// How one header is read. kind picks where readRow puts a field's value: Text, Integer, Flag and
// Number go to the stoklar column named by stockColumn, Oem goes to the OEM list, and Quantity and
// OnTheWay go to per-warehouse lists.
struct Column
{
    QString header;         // as in the file, upper case
    QString stockColumn;    // column of stoklar; empty for OEM and warehouse columns
    Kind kind = Kind::Text;
    // Inclusive bounds, checked after parsing. Quantity columns use minus infinity, so a warehouse
    // quantity may be negative, while an on-the-way amount may not.
    double min = 0;
    double max = std::numeric_limits<double>::infinity();
    // The n of OEMn, from 1 to 99. It is used as a map key, so OEM numbers keep the order of n
    // whatever the order of the columns.
    int oemIndex = 0;       // OEMn
    // The warehouse number that store.warehouses() gives for the header's name (for _YOLDA, the
    // name without that suffix).
    int warehouse = 0;      // DEPONO
};

// Built once, on first use. A header in this list is stored unchanged under the column of the same
// name.
const QStringList& textColumns()
{
    static const QStringList columns = {
        QStringLiteral("BARKOD"),    QStringLiteral("ADI"),       QStringLiteral("FINISHKOD"), QStringLiteral("PKOD"),
        QStringLiteral("DPKOD"),     QStringLiteral("URETICIKODU"), QStringLiteral("DIGERADI"), QStringLiteral("MARKA"),
        QStringLiteral("MODEL"),     QStringLiteral("OZELKOD"),   QStringLiteral("ANAGRUP"),   QStringLiteral("ALTGRUP"),
        QStringLiteral("DEPARTMAN"), QStringLiteral("RENK"),      QStringLiteral("BEDEN"),     QStringLiteral("BIRIM"),
    };
    return columns;
}

// Checks run in this order, so a fixed name wins over a warehouse of the same name. "OEM7" becomes
// an Oem column with index 7. "OEM0" or "OEMX" fall through to the warehouse checks, and become
// nullopt unless a warehouse has that name. "ANTEP_YOLDA" becomes OnTheWay for ANTEP only if ANTEP
// is itself a warehouse.
std::optional<Column> knownColumn(const QString& header, const QHash<QString, int>& warehouses)
{
    const double inf = std::numeric_limits<double>::infinity();
    if (textColumns().contains(header))
        return Column{header, header, Kind::Text};
    if (header == u"FIYAT" || header == u"KAMPFIYAT" || header == u"KRITIKMIKTAR")
        return Column{header, header, Kind::Number, 0, inf};
    if (header == u"KDV" || header == u"ISK1" || header == u"ISK2" || header == u"ISK3" || header == u"ISK4")
        return Column{header, header, Kind::Number, 0, 100};
    if (header == u"BARKODNO")
        return Column{header, header, Kind::Integer, 0, 2147483647.0};
    if (header == u"KAMPANYALI" || header == u"YENI")
        return Column{header, header, Kind::Flag, 0, 1};
    if (header == u"TEDARIKDURUMU")
        return Column{header, header, Kind::Integer, 0, 2};
    // The size check keeps a bare "OEM" from reaching toInt on an empty string.
    if (header.startsWith(u"OEM") && header.size() > 3) {
        bool ok = false;
        const int n = header.mid(3).toInt(&ok);
        if (ok && n >= 1 && n <= 99)
            return Column{header, {}, Kind::Oem, 0, inf, n};
    }
    if (warehouses.contains(header))
        return Column{header, {}, Kind::Quantity, -inf, inf, 0, warehouses.value(header)};
    if (header.endsWith(u"_YOLDA") && warehouses.contains(header.chopped(6)))
        return Column{header, {}, Kind::OnTheWay, 0, inf, 0, warehouses.value(header.chopped(6))};
    return std::nullopt;
}

// ---- one row ------------------------------------------------------------------------------------

struct ItemRow
{
    // The record's first line in the file, used to name the row in refusals raised later by
    // writeRow.
    int line = 0;
    QString barcode;
    QHash<QString, QVariant> values;   // stoklar columns given in this row
    std::optional<QStringList> oems;   // replaces the OEM numbers when set
    QList<std::pair<int, double>> quantities;
    QList<std::pair<int, double>> onTheWay;
};

// Every field is checked for its own column before anything is stored. Example for TEDARIKDURUMU:
// "1,0" parses to 1.0, passes the 0 to 2 range and the whole-number test, and is stored as int 1.
// "1,5" is refused as not whole, and "3" is refused by the range.
ItemRow readRow(const csv::Record& record, const QList<Column>& columns)
{
    if (record.fields.size() != columns.size())
        refuse(record.line, QStringLiteral("%1 alan bekleniyordu, %2 alan var").arg(columns.size()).arg(record.fields.size()));
    ItemRow row;
    row.line = record.line;
    QMap<int, QString> oems;
    bool anyOem = false;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& col = columns[i];
        const QString value = record.fields[i].trimmed();
        // An empty field adds nothing to values or the lists, so writeRow never touches that
        // column for the row.
        if (value.isEmpty())
            continue; // an empty field keeps the old value, or the default of a new item
        if (col.kind == Kind::Text) {
            row.values.insert(col.stockColumn, value);
            continue;
        }
        if (col.kind == Kind::Oem) {
            oems.insert(col.oemIndex, value);
            anyOem = true;
            continue;
        }
        double number = 0;
        if (!csv::parseNumber(value, number))
            refuse(record.line, QStringLiteral("%1 sayı olmalı: \"%2\"").arg(col.header, value));
        if (number < col.min || number > col.max)
            refuse(record.line, QStringLiteral("%1 %2 ile %3 arasında olmalı: %4")
                                    .arg(col.header)
                                    .arg(col.min)
                                    .arg(col.max)
                                    .arg(value));
        if ((col.kind == Kind::Integer || col.kind == Kind::Flag) && number != std::floor(number))
            refuse(record.line, QStringLiteral("%1 tam sayı olmalı: %2").arg(col.header, value));
        switch (col.kind) {
        case Kind::Integer:
        // The range check above keeps the cast within int, since BARKODNO is capped at 2147483647.
        case Kind::Flag: row.values.insert(col.stockColumn, static_cast<int>(number)); break;
        case Kind::Number: row.values.insert(col.stockColumn, number); break;
        case Kind::Quantity: row.quantities.append({col.warehouse, number}); break;
        case Kind::OnTheWay: row.onTheWay.append({col.warehouse, number}); break;
        default: break;
        }
    }
    // BARKOD is a Text column, so it sits in values unless its field was empty. The header check
    // in importCatalogue guarantees the column exists.
    row.barcode = row.values.value(QStringLiteral("BARKOD")).toString();
    if (row.barcode.isEmpty())
        refuse(record.line, QStringLiteral("BARKOD boş olamaz"));
    // QMap::values comes in ascending OEM index. When every OEM field of the row is empty, oems
    // stays unset and writeRow leaves the item's OEM numbers as they are.
    if (anyOem)
        row.oems = oems.values();
    return row;
}

// ---- writing ------------------------------------------------------------------------------------

void writeRow(store::Store& store, const ItemRow& row, CatalogueImportResult& result)
{
    // BARKOD is removed because it is the lookup key, not a column to change.
    store::ItemFields fields = row.values;
    fields.remove(QStringLiteral("BARKOD"));
    qint64 stockNo = 0;
    // An existing item gets only the columns given in the row, and counts as updated even when no
    // column changed.
    if (const std::optional<qint64> found = store.itemByBarcode(row.barcode)) {
        stockNo = *found;
        if (!fields.isEmpty())
            store.changeItem(stockNo, fields);
        ++result.updated;
    } else {
        // addItem takes the name and price itself, so both must be in the row. They are then
        // removed so that changeItem writes only the remaining columns.
        if (!fields.contains(QStringLiteral("ADI")))
            refuse(row.line, QStringLiteral("yeni stok için ADI boş olamaz"));
        if (!fields.contains(QStringLiteral("FIYAT")))
            refuse(row.line, QStringLiteral("yeni stok için FIYAT boş olamaz"));
        stockNo = store.addItem(row.barcode, fields.value(QStringLiteral("ADI")).toString(),
                                fields.value(QStringLiteral("FIYAT")).toDouble());
        fields.remove(QStringLiteral("ADI"));
        fields.remove(QStringLiteral("FIYAT"));
        if (!fields.isEmpty())
            store.changeItem(stockNo, fields);
        ++result.added;
    }
    // Runs after the item exists on both branches, so stockNo is valid here.
    // addMissingWarehouseRows is called for every row, after its own quantities are set.
    if (row.oems)
        store.replaceItemOems(stockNo, *row.oems);
    for (const auto& [warehouse, amount] : row.quantities)
        store.setWarehouseQuantity(stockNo, warehouse, amount);
    for (const auto& [warehouse, amount] : row.onTheWay)
        store.setWarehouseOnTheWay(stockNo, warehouse, amount);
    store.addMissingWarehouseRows(stockNo);
}

} // namespace

// Parses the whole file and checks every row first, so a bad value anywhere is refused before the
// transaction starts.
CatalogueImportResult importCatalogue(store::Store& store, const QByteArray& csv)
{
    const std::vector<csv::Record> records = csv::read(csv);
    if (records.empty())
        throw CatalogueImportError(QStringLiteral("Satır 1: başlık satırı yok"));

    // Read once. knownColumn uses it to recognise warehouse and _YOLDA headers.
    const QHash<QString, int> warehouses = store.warehouses();

    const csv::Record& header = records.front();
    QList<Column> columns;
    std::set<QString> seen;
    for (const QString& raw : header.fields) {
        // Names are trimmed and upper-cased before the duplicate test, so "barkod" and " BARKOD"
        // count as the same column. The refusal quotes the raw header.
        const QString name = raw.trimmed().toUpper();
        if (!seen.insert(name).second)
            refuse(header.line, QStringLiteral("sütun iki kez var: %1").arg(name));
        const std::optional<Column> col = knownColumn(name, warehouses);
        if (!col)
            refuse(header.line, QStringLiteral("bilinmeyen sütun: \"%1\"").arg(raw));
        columns.append(*col);
    }
    if (!seen.count(QStringLiteral("BARKOD")))
        refuse(header.line, QStringLiteral("BARKOD sütunu zorunlu"));

    std::vector<ItemRow> rows;
    QHash<QString, int> firstLine;
    for (size_t r = 1; r < records.size(); ++r) {
        ItemRow row = readRow(records[r], columns);
        if (firstLine.contains(row.barcode))
            refuse(row.line, QStringLiteral("BARKOD %1 %2. satırda da var").arg(row.barcode).arg(firstLine.value(row.barcode)));
        firstLine.insert(row.barcode, row.line);
        rows.push_back(std::move(row));
    }

    CatalogueImportResult result;
    store.transaction([&] {
        // The counts are reset at the start of the lambda, so they come only from this run of it.
        result = CatalogueImportResult{};
        for (const ItemRow& row : rows) {
            try {
                writeRow(store, row, result);
            } catch (const CatalogueImportError&) {
                throw;
            } catch (const DatabaseError& e) {
                refuse(row.line, e.message());
            }
        }
    });
    return result;
}

} // namespace velun::appserver
