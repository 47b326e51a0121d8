#pragma once
// Imports stock items from a CSV file: all rows or none.
//
// The file is read as server/admin/csvfile.h says. Header names are matched without regard to case; an
// unknown or repeated header is an error.
//
//   BARKOD            required; the item's key: a row whose BARKOD exists updates that item
//   ADI               required for a new item
//   FIYAT             required for a new item; list price, a number >= 0
//   FINISHKOD PKOD DPKOD URETICIKODU DIGERADI MARKA MODEL OZELKOD ANAGRUP ALTGRUP DEPARTMAN RENK BEDEN
//                     texts; BIRIM is a text too ("ADET" when empty on a new item)
//   BARKODNO          whole number
//   KDV               VAT rate 0 to 100 (20 for a new item)
//   ISK1 ... ISK4     discount rates 0 to 100
//   KAMPANYALI YENI   0 or 1
//   KAMPFIYAT         campaign price >= 0
//   TEDARIKDURUMU     0 normal, 1 in supply, 2 special order
//   KRITIKMIKTAR      quantity below which a warehouse shows "Telefon Açınız", >= 0
//   OEM1, OEM2, ...   OEM numbers in their order; when any OEM column is present the item's OEM numbers
//                     are replaced by the non-empty ones of the row
//   <warehouse>       quantity at hand in that warehouse (ISTANBUL, ANTEP, ...)
//   <warehouse>_YOLDA goods on the way to that warehouse, >= 0
//
// Numbers take "." or "," as the decimal separator and no thousands separators. On an existing item
// only the columns present in the file change; an empty numeric field keeps the old value (or the default).

#include "server/admin/csvfile.h"
#include "server/store/store.h"

#include <QByteArray>

namespace velun::appserver {

struct CatalogueImportResult
{
    int added = 0;
    int updated = 0;
};

using CatalogueImportError = ImportError;

CatalogueImportResult importCatalogue(store::Store& store, const QByteArray& csv);

} // namespace velun::appserver
