/*
 * Filters the rows of a source model by per-column sets of allowed display texts, and a row must
 * pass every filtered column. It also lists the distinct texts a column holds, so a filter can be
 * offered. m_filters maps a source column to its allowed set. setColumnFilter and clearFilters
 * change it, re-run the filter and emit filtersChanged. When the source is a DatasetModel, its
 * displayText is read directly rather than through data(). Sorting compares EditRole values in a
 * locale-aware way.
 */
#include "app/kit/gridfilter.h"

#include "client/dataset.h"
#include "client/datasetmodel.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace velun {

GridFilterProxy::GridFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(false);
    setSortRole(Qt::EditRole);
    setSortLocaleAware(true);
}

void GridFilterProxy::setColumnFilter(int column, const QStringList& values)
{
    if (values.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, QSet<QString>(values.cbegin(), values.cend()));
    // invalidateFilter re-runs filterAcceptsRow over the source rows, so the new sets take effect
    // at once.
    invalidateFilter();
    emit filtersChanged();
}

QStringList GridFilterProxy::columnFilter(int column) const
{
    const auto it = m_filters.constFind(column);
    if (it == m_filters.constEnd())
        return {};
    QStringList values(it->cbegin(), it->cend());
    values.sort();
    return values;
}

void GridFilterProxy::clearFilters()
{
    // Returning early avoids a refilter and a filtersChanged signal when there was nothing to
    // clear.
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    invalidateFilter();
    emit filtersChanged();
}

QStringList GridFilterProxy::distinctValues(int column, int limit) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount())
        return {};
    QSet<QString> seen;
    QStringList values;
    const int rows = source->rowCount();
    const auto* dataset = qobject_cast<const DatasetModel*>(source);
    // The limit counts distinct values, not rows scanned: with limit 2 and rows A, A, B, C the
    // loop stops after B.
    for (int r = 0; r < rows && values.size() < limit; ++r) {
        const QString text = dataset ? dataset->displayText(r, column)
                                     : source->index(r, column).data(Qt::DisplayRole).toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            values.push_back(text);
        }
    }
    // Numeric mode orders "2" before "10". Turkish collation places letters such as ç and ı in
    // Turkish order.
    QCollator collator{QLocale(QLocale::Turkish, QLocale::Turkey)};
    collator.setNumericMode(true);
    std::sort(values.begin(), values.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return values;
}

bool GridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // A dataset's model gives its display text straight from the columns, without a QVariant per cell.
    const auto* dataset = sourceParent.isValid() ? nullptr : qobject_cast<const DatasetModel*>(sourceModel());
    // With no filters the loop never runs and every row passes.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QString text =
            dataset
                ? dataset->displayText(sourceRow, it.key())
                : sourceModel()->index(sourceRow, it.key(), sourceParent).data(Qt::DisplayRole).toString();
        // The match is on exact text, so values differing only in case or spacing are not
        // accepted.
        if (!it->contains(text))
            return false;
    }
    return true;
}

} // namespace velun
