#pragma once
// Money arithmetic of the server: every amount the server stores or sends goes through RoundMoney
// step by step, so the client's own sums of the same amounts come out identical.

namespace velun::appserver {

// Two decimals, a half away from zero, decided on the shortest decimal text of the value so that
// 1.005 (stored in binary as 1.00499999...) becomes 1.01 as a person would expect.
double RoundMoney(double value);

// The amounts of one basket or order line, each rounded to two decimals.
struct LineAmounts
{
    double tutar = 0;          // quantity × unit price, before discount
    double indirimTutar = 0;   // discount amount of the line
    double netBirimFiyat = 0;  // unit price after discount, without VAT
    double netTutar = 0;       // line amount after discount, without VAT
    double vergiTutari = 0;    // VAT amount of the line
    double kdvliTutar = 0;     // line amount after discount, VAT included
};

// Unit price after a discount in percent, without VAT: the unit price less its discount rounded to two
// decimals, so that a list's net price is what a basket line of one piece comes to.
double NetUnitPrice(double unitPrice, double discountPercent);
// A net amount with its VAT in percent added.
double WithVat(double netAmount, double vatPercent);

LineAmounts ComputeLineAmounts(double quantity, double unitPrice, double discountPercent, double vatPercent);

// What the catalogue says one item costs one customer; the lists and the dealers' basket lines both use it.
struct CatalogueItemPrice
{
    double listPrice = 0;
    double ownDiscount = 0;    // the item's own discount rate (ISK1)
    bool campaign = false;     // flagged as a campaign item
    double campaignPrice = 0;  // meaningful only above 0
};

struct CustomerTerms
{
    double discount = 0;         // the customer's discount rate
    bool listPricesOnly = false; // no discount at all (customer 0, none chosen yet)
    bool campaignPrices = true;  // false for dealers of type 4
};

struct PriceTerms
{
    double unitPrice = 0;  // the price the discount applies to
    double discount = 0;   // rate in percent
    bool campaign = false; // priced at the campaign price
};

// A campaign item (flagged, with a campaign price above 0) costs its campaign price without discount
// wherever campaign prices apply; any other item its list price with the better of the customer's
// discount and its own, or no discount at all for list prices only.
PriceTerms CatalogueTerms(const CatalogueItemPrice& item, const CustomerTerms& customer);

} // namespace velun::appserver
