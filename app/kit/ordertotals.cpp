/*
 * Sums TUTAR and INDIRIMTUTAR row by row, rounding each running sum with RoundMoney2 in the
 * dataset's locale, then derives net, tax and grand total. A missing column counts as zero, and an
 * inactive dataset gives all zeros.
 */
#include "app/kit/ordertotals.h"

#include "client/dataset.h"
#include "client/displayformat.h"

namespace velun {

OrderTotals ComputeOrderTotals(MemDataset& lines, bool selectedOnly)
{
    OrderTotals t;
    if (!lines.active())
        return t;
    const int sec = lines.columnIndex(u"SEC");
    const int tutar = lines.columnIndex(u"TUTAR");
    const int indirim = lines.columnIndex(u"INDIRIMTUTAR");
    const auto r = [&](double v) { return RoundMoney2(v, lines.locale()); };
    ControlsDisabled suspended(lines);
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (selectedOnly && (sec < 0 || lines.value(row, sec).toInt() != 1))
            continue;
        t.gross = r(t.gross + (tutar < 0 ? 0.0 : lines.value(row, tutar).toDouble()));
        t.discount = r(t.discount + (indirim < 0 ? 0.0 : lines.value(row, indirim).toDouble()));
    }
    t.net = r(t.gross - t.discount);
    // Example: net 33.33 gives r(39.996) = 40.00, so tax is 6.67 and grand is 40.00.
    t.tax = r(t.net * 1.2) - t.net; // a fixed 20 % on the net total, whatever the lines' own rates
    t.grand = r(t.net + t.tax);
    return t;
}

} // namespace velun
