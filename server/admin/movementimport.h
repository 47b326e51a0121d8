#pragma once
// Imports account movements from the distributor's accounting system as CSV: all rows or none.
//
// The file is read as server/admin/csvfile.h says; header names are matched without regard to case, an
// unknown or repeated header is an error. One movement per row:
//
//   CARINO     required; the customer's number
//   TARIH      required; "YYYY-AA-GG" or "GG.AA.YYYY", optionally followed by " SS:DD" or " SS:DD:SS"
//   TURADI     required; exactly "Devir Bakiyesi", "Satış Faturası", "İade Faturası", "Tahsilat" or "Tediye"
//   EVRAK      the document number; required for every kind but "Devir Bakiyesi"
//   BORC       debit in TL; ALACAK credit in TL: at most two decimals, exactly one of them above zero, on
//              the side of the kind (a sales invoice and a payment debit, a return invoice and a
//              collection credit; a carried-over balance either)
//   VADE       due date; a sales invoice without one falls due after the customer's term
//   ACIKLAMA   note
//   CINS       collections and payments only: "Nakit" (when empty), "Çek", "Senet", "Havale",
//              "Kredi Kartı"; a cheque or bill needs VADE
//   DOVIZ KUR  collections and payments only: "TL" (when empty), "USD" or "EUR"; KUR (TL for one unit,
//              at most four decimals) is given exactly when DOVIZ is not TL
//   KDVTUTAR   invoices only: the tax within the amount (0 when empty)
//   INDIRIM    invoices only: the discount the invoice gave (0 when empty)
//
// Required columns: CARINO, TARIH, TURADI, EVRAK, BORC, ALACAK. Numbers take "." or "," before the
// decimals and no thousands separators.
//
// A movement is known by its customer, kind and document number (a carried-over balance without one by
// its customer and day). A row whose movement the store already holds with the same day and amounts is
// skipped, so that an export that overlaps the last one can be imported again; the same movement with
// another day or amount is refused, as is a movement twice in one file.

#include "server/admin/csvfile.h"
#include "server/store/store.h"

#include <QByteArray>

namespace velun::appserver {

struct MovementImportResult
{
    int added = 0;
    int skipped = 0; // already in the store, unchanged
};

MovementImportResult importMovements(store::Store& store, const QByteArray& csv);

} // namespace velun::appserver
