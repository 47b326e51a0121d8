/*
 * Exports what a grid or any item model shows to an .xls workbook. A GridExportView names the
 * model, the role whose values are written and, for each column, a caption, a field type and the
 * model column to read. exportViewOfModel takes a column's type from its first non-null value,
 * while exportViewOf takes types from the grid's dataset. All three ExportGridToSpreadsheet
 * overloads end in the one that asks for a file name, flattens grouped rows to leaves and streams
 * them to writeXlsWorkbook. A hook set through setSaveDialogHook can answer the file question
 * instead of the dialog.
 */
#include "app/kit/spreadsheetexport.h"

#include "app/core/xlsworkbook.h"
#include "app/kit/gridfilter.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/dataset.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <vector>

namespace velun {
namespace {

// Guards g_saveHook, which setSaveDialogHook may replace while askFileName reads it.
QMutex g_saveHookMutex;
SaveDialogHook g_saveHook;

const QString kExcelFilter = QStringLiteral("Excel (*.xls*)");

// Where a window's save dialog opens the first time: the user's Documents folder (the working
// folder of a program started from a menu means nothing to a user); later it stays where the user went.
void openInDocumentsFirst(QFileDialog& dialog)
{
    // The flag lives on the dialog object, so each dialog is sent to Documents only once and later
    // keeps the folder the user last chose.
    static const char* const kStarted = "velunStartFolderSet";
    if (dialog.property(kStarted).toBool())
        return;
    dialog.setProperty(kStarted, true);
    const QString documents = DocumentsFolder();
    dialog.setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

std::optional<QString> askFileName(QFileDialog& dialog)
{
    openInDocumentsFirst(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kExcelFilter);
    dialog.setDefaultSuffix(QString());

    // The hook is copied under the lock and called outside it, so a hook that itself calls
    // setSaveDialogHook does not deadlock on the non-recursive mutex.
    SaveDialogHook hook;
    {
        QMutexLocker lock(&g_saveHookMutex);
        hook = g_saveHook;
    }
    // The hook gets the filter, suffix and folder the dialog would show, and its answer stands in
    // for the user's choice. nullopt or an empty name ends the export.
    if (hook)
        return hook({dialog.nameFilters().join(u";;"), dialog.defaultSuffix(), dialog.directory().path()});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Leaf rows in display order: a row with children stands for a group and is replaced by its rows.
void collectLeafRows(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<QModelIndex>& out)
{
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex row = model.index(r, 0, parent);
        // Recursion handles any depth of grouping, looking for children under column 0.
        if (model.hasChildren(row))
            collectLeafRows(model, row, out);
        else
            out.push_back(row);
    }
}

FieldType fieldTypeOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Int32;
    // UInt goes to Int64 because its values may not fit a signed 32-bit field.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Double;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Text;
    }
}

} // namespace

SaveDialogHook setSaveDialogHook(SaveDialogHook hook)
{
    QMutexLocker lock(&g_saveHookMutex);
    // Swapping hands back the previous hook so the caller can restore it later.
    std::swap(g_saveHook, hook);
    return hook;
}

QString spreadsheetFileName(const QString& chosen)
{
    const QFileInfo info(chosen);
    // completeBaseName drops only the last suffix: "/tmp/report.xlsx" becomes "/tmp/report.xls"
    // and "a.b.c" becomes "a.b.xls".
    return QDir(info.path()).filePath(info.completeBaseName() + u".xls");
}

GridExportView exportViewOfModel(const QAbstractItemModel& model, int valueRole)
{
    GridExportView view;
    view.model = &model;
    view.valueRole = valueRole;
    const int rows = model.rowCount();
    for (int c = 0; c < model.columnCount(); ++c) {
        FieldType type = FieldType::Text;
        // A column holding only nulls, or a model with no rows, is typed Text.
        for (int r = 0; r < rows; ++r) {
            const QVariant v = model.data(model.index(r, c), valueRole);
            if (!v.isNull()) {
                type = fieldTypeOf(v);
                break;
            }
        }
        view.columns.append({model.headerData(c, Qt::Horizontal).toString(), type, c});
    }
    return view;
}

void ExportGridToSpreadsheet(QFileDialog& SaveDialog1, const GridExportView& view)
{
    const std::optional<QString> chosen = askFileName(SaveDialog1);
    if (!chosen || chosen->isEmpty() || !view.model)
        return;
    const QString path = spreadsheetFileName(*chosen);

    QList<XlsColumn> columns;
    for (const ExportColumn& c : view.columns)
        columns.append({c.caption, c.type});
    std::vector<QModelIndex> rows;
    collectLeafRows(*view.model, {}, rows);

    const QAbstractItemModel& model = *view.model;
    const auto readRow = [&](qsizetype index, std::vector<QVariant>& cells) {
        const QModelIndex& row = rows[size_t(index)];
        for (qsizetype c = 0; c < view.columns.size(); ++c) {
            // Each cell is read in the same row and under the same parent as its collected leaf,
            // so a row inside a group is read from that group.
            const QModelIndex cell = model.index(row.row(), view.columns[c].modelColumn, row.parent());
            cells[size_t(c)] = model.data(cell, view.valueRole);
        }
    };

    QString error;
    // The cursor is restored before any error dialog, whether or not the write succeeded.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = writeXlsWorkbook(path, columns, qsizetype(rows.size()), readRow, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!written)
        ShowMessageDialog(QStringLiteral("Excel dosyası kaydedilemedi: %1\n%2").arg(QDir::toNativeSeparators(path), error),
                          TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

void ExportGridToSpreadsheet(QFileDialog& SaveDialog1, const QAbstractItemModel& model)
{
    ExportGridToSpreadsheet(SaveDialog1, exportViewOfModel(model));
}

GridExportView exportViewOf(const VelunGrid& grid)
{
    GridExportView view;
    // Reading through the proxy exports the rows that pass the grid's filters, in its current sort
    // order.
    view.model = grid.proxy();
    const MemDataset* dataset = grid.dataset();
    for (const QString& key : grid.visibleColumns()) {
        const int column = grid.columnIndex(key);
        const GridColumn& def = grid.columns()[static_cast<size_t>(column)];
        if (def.field.isEmpty())
            continue; // a column the grid draws itself holds no value of the dataset
        const int datasetColumn = dataset ? dataset->columnIndex(def.field) : -1;
        ExportColumn out;
        // A column whose caption is hidden is exported under its field name.
        out.caption = def.headerText().isEmpty() ? def.field : def.headerText();
        // Types come from the dataset's column definition, so columns stay typed even with no
        // rows. A field the dataset lacks is written as Text.
        out.type = datasetColumn >= 0 ? dataset->column(datasetColumn).type : FieldType::Text;
        out.modelColumn = column;
        view.columns.push_back(out);
    }
    return view;
}

void ExportGridToSpreadsheet(QFileDialog& SaveDialog1, const VelunGrid& grid)
{
    ExportGridToSpreadsheet(SaveDialog1, exportViewOf(grid));
}

} // namespace velun
