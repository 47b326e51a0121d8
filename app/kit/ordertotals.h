#pragma once
// The money totals of order lines: running two-decimal sums of TUTAR and INDIRIMTUTAR, the net, a
// fixed 20 % tax on the net and the grand total. The basket, the order detail and the backorders
// all show them.

#include <QLocale>
#include <QString>

namespace velun {

class MemDataset;

struct OrderTotals
{
    double gross = 0;
    double discount = 0;
    double net = 0;
    double tax = 0;
    double grand = 0;
};

// Walks the lines from the first to the last (only those whose SEC is 1 when selectedOnly), rounding
// every running sum to two decimals after each line.
OrderTotals ComputeOrderTotals(MemDataset& lines, bool selectedOnly = false);

// "Genel Toplam:" keeps two digits before the decimal separator ("00,00" for an empty order).
inline const QString kGrandTotalDisplayFormat = QStringLiteral("#,###,##00.00");

} // namespace velun
