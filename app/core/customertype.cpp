/*
 * Builds the display rules of each user type. CustomerTypeRulesFor fills a CustomerTypeRules from
 * a type number, using the two local helpers to make column rules that either show a field
 * (visible and customisable) or hide it (neither). Grids fetch their list through columns and look
 * up one field through ruleFor. The pointer ruleFor returns points into the rules object and is
 * valid only while that object lives unchanged.
 */
#include "app/core/customertype.h"

namespace velun {
namespace {

// An empty caption keeps the field name as the header.
ColumnRule shown(const QString& field, const QString& caption = {})
{
    return {field, caption, true, true};
}

ColumnRule removed(const QString& field, const QString& caption)
{
    return {field, caption, false, false};
}

} // namespace

const QList<ColumnRule>& CustomerTypeRules::columns(RuleGrid grid) const
{
    switch (grid) {
    case RuleGrid::StokListesi:
        return stokListesi;
    case RuleGrid::Sepet:
        return sepet;
    case RuleGrid::YeniStoklar:
        return yeniler;
    case RuleGrid::KampanyaliStoklar:
        return kampanyali;
    }
    // Reached only for a value outside the four enumerators; it falls back to the stock list.
    return stokListesi;
}

const ColumnRule* CustomerTypeRules::ruleFor(RuleGrid grid, QStringView field) const
{
    for (const ColumnRule& rule : columns(grid)) {
        // Case-insensitive, so "kalan" matches the KALAN rule; the first match in list order wins.
        if (field.compare(rule.field, Qt::CaseInsensitive) == 0)
            return &rule;
    }
    return nullptr;
}

CustomerTypeRules CustomerTypeRulesFor(int musteriTipi)
{
    CustomerTypeRules rules;
    rules.musteriTipi = musteriTipi;
    switch (musteriTipi) {
    case 1:
    case 2: {
        const QString kalan = QStringLiteral("KALAN");
        const QString alinan = QStringLiteral("ALINANSIPARIS");
        const QString verilen = QStringLiteral("VERILENSIPARIS");
        rules.musteriSecimi = true;
        rules.stokListesi = {shown(kalan), shown(QStringLiteral("ISTANBULADET")),
                             shown(QStringLiteral("ANTEPADET")), shown(alinan), shown(verilen)};
        rules.sepet = {shown(kalan, QStringLiteral("Kalan"))};
        rules.yeniler = {shown(kalan), shown(alinan), shown(verilen)};
        // The campaign grid gets its own copy of the three new-stock columns.
        rules.kampanyali = rules.yeniler;
        break;
    }
    case 3:
        // Type 3 hides only the basket's DURUM column, under the caption ISTANBUL.
        rules.sepet = {removed(QStringLiteral("DURUM"), QStringLiteral("ISTANBUL"))};
        break;
    case 4:
        // Type 4 drops the campaign tab and hides the campaign columns K and KAMPFIYAT in both the
        // stock list and the new-stock grid.
        rules.kampanyaliSekmesi = false;
        rules.stokListesi = {removed(QStringLiteral("KAMPFIYAT"), QStringLiteral("Kampanyalı Fiyat")),
                             removed(QStringLiteral("K"), QStringLiteral("Kampanyalı"))};
        rules.yeniler = {removed(QStringLiteral("K"), QStringLiteral("Kampanyalı")),
                         removed(QStringLiteral("KAMPFIYAT"), QStringLiteral("Kampanyalı Fiyatı"))};
        break;
    // Any other type keeps the defaults: no customer button, the campaign tab shown and empty
    // lists, so every column keeps its design state.
    default:
        break;
    }
    return rules;
}

} // namespace velun
