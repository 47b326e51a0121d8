// The customer selection of sales representatives: the customer search, the lists behind the selection
// window's buttons, the basket counter and the order state counters.
//
// Who asks is the user the login record's machine is registered to (its registration decides, not what
// the record claims). A sales manager (type 2) picks from every active customer, a representative of
// type 1 from the active customers of its representative number; nobody else picks at all. The lists
// refuse anyone else with a Turkish error; the two counters answer 0 to them, so that they never say
// anything about customers the caller may not see.
//
// Lists: customer-code order, at most kRows rows. 1 the customers with basket lines, 2 to 7 those with an
// order in state 1 "Alındı", 2 "Onaylandı", 3 "Görüldü", 4 "Parçalı Hazırlandı", 5 "Hazırlandı",
// 6 "Sevk Edildi"; any other number an empty table. The counters count customers, as the lists list
// them: a counter is the number of rows its list would have without the bound.

#include "protocol/baglantiu.h"
#include "protocol/wire.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/methods/pricing.h"
#include "server/store/searchtext.h"

namespace velun::appserver {
namespace {

using F = FieldType;

// The most rows one list or search answers.
constexpr int kRows = 500;

// The lists: 1 the basket, 2-7 the order states 1-6.
constexpr int kBasketList = 1;
constexpr int kFirstStateList = 2;
constexpr int kLastStateList = 7;

ColumnDef col(const char16_t* name, F type)
{
    return ColumnDef{QString::fromUtf16(name), type};
}

// The selection window's columns in its view's order.
const QList<ColumnDef>& selectionColumns()
{
    static const QList<ColumnDef> columns = {
        col(u"CARINO", F::Int32),
        col(u"CARIKOD", F::Text),
        col(u"CARIADI", F::Text),
        col(u"SATICISI", F::Text),
        col(u"TLBAKIYE", F::Double),
        col(u"DURUM", F::Text),
        col(u"OZELKOD", F::Text),
        col(u"KOD1", F::Text),
        col(u"KOD2", F::Text),
        col(u"KOD3", F::Text),
        col(u"KOD4", F::Text),
        col(u"KOD5", F::Text),
        col(u"TEL1", F::Text),
        col(u"TEL2", F::Text),
        col(u"ILCE", F::Text),
        col(u"IL", F::Text),
        col(u"GSM", F::Text),
        col(u"SEPET", F::Int32),
        col(u"YETKILI", F::Text),
        col(u"INDIRIM", F::Double),
        col(u"VADE", F::Int32),
        col(u"VADEKONTROLGUN", F::Int32),
        col(u"VADEKONTROLAY", F::Int32),
        col(u"VERGIDAIRESI", F::Text),
        col(u"VERGINO", F::Text),
        col(u"ADRES1", F::Text),
        col(u"ADRES2", F::Text),
        col(u"ANAGRUP", F::Text),
        col(u"ALTGRUP", F::Text),
        col(u"FAX1", F::Text),
        col(u"FAX2", F::Text),
        col(u"EMAIL", F::Text),
        col(u"ALINDI", F::Int32),
        col(u"ONAYLANDI", F::Int32),
        col(u"GORULDU", F::Int32),
        col(u"HAZIRLANDI", F::Int32),
        col(u"PARCALIHAZIRLANDI", F::Int32),
    };
    return columns;
}

// The customers the caller may pick from; nullopt for anyone who picks none.
std::optional<store::CustomerScope> scopeOf(CallContext& ctx, const std::optional<TSonucBilgisi>& login)
{
    if (!login)
        return std::nullopt;
    const std::optional<store::MachineUser> user = ctx.store.machineUser(login->BILGISAYARID());
    if (!user || !user->mayLogIn())
        return std::nullopt;
    if (user->type == 2)
        return store::CustomerScope{true, 0};
    if (user->type == 1)
        return store::CustomerScope{false, user->repNo};
    return std::nullopt;
}

// The lists refuse whoever picks no customers, saying why.
store::CustomerScope listScope(CallContext& ctx, const std::optional<TSonucBilgisi>& login)
{
    if (!login)
        throw BusinessError(QStringLiteral("Oturum bilgisi gönderilmedi"));
    const std::optional<store::MachineUser> user = ctx.store.machineUser(login->BILGISAYARID());
    if (!user || !user->mayLogIn())
        throw BusinessError(QStringLiteral("Bu bilgisayar için geçerli bir kullanıcı yok"));
    const std::optional<store::CustomerScope> scope = scopeOf(ctx, login);
    if (!scope)
        throw BusinessError(QStringLiteral("Cari seçimi yalnız satış temsilcilerine açıktır"));
    return *scope;
}

// The rows of the customers, in their order: the balance rounded to two decimals and its direction in
// DURUM ("Borçlu" when the customer owes, "Alacaklı" when it is owed, empty when it is even).
void writeSelection(CallContext& ctx, const std::vector<int>& customers, Reply& reply)
{
    const QList<ColumnDef> columns = selectionColumns();
    wire::TableTextWriter out(reply.resultOrdinal(), wire::Kind::Table, columns);
    if (!customers.empty()) {
        const auto indexIn = [](const QList<ColumnDef>& cols, QStringView name) {
            for (int i = 0; i < cols.size(); ++i)
                if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        QList<ColumnDef> stored = columns;
        const int durum = indexIn(columns, u"DURUM");
        stored.removeAt(durum);
        store::StoreTable rows = ctx.store.customerRows(customers, stored);
        const int balance = indexIn(stored, u"TLBAKIYE");
        while (rows.next()) {
            const double b = RoundMoney(rows.cell(balance).toDouble()) + 0.0; // no "-0"
            out.beginRow();
            for (int c = 0; c < columns.size(); ++c) {
                const int s = c < durum ? c : c - 1;
                if (c == durum)
                    out.text(b > 0   ? QStringLiteral("Borçlu")
                             : b < 0 ? QStringLiteral("Alacaklı")
                                     : QStringLiteral(""));
                else if (s == balance)
                    out.dbl(b);
                else
                    rows.writeCell(s, out);
            }
            out.endRow();
        }
    }
    reply.result(out.finish());
}

// Every word of the text must occur in one of the customer's searchable fields, folded as the catalogue
// search folds; an empty text lists every customer, a text with nothing searchable in it none.
void cariAra(CallContext& ctx, const CariAraArgs& args, Reply& reply)
{
    const store::CustomerScope scope = listScope(ctx, args.bil);
    const QStringList words = search::searchWords(args.aranan);
    std::vector<int> customers;
    if (!words.isEmpty() || args.aranan.trimmed().isEmpty())
        customers = ctx.store.customersWithWords(scope, words, kRows);
    writeSelection(ctx, customers, reply);
}

void cariSepetVer(CallContext& ctx, const CariSepetVerArgs& args, Reply& reply)
{
    const store::CustomerScope scope = listScope(ctx, args.bil);
    std::vector<int> customers;
    if (args.n == kBasketList)
        customers = ctx.store.customersWithBasket(scope, kRows);
    else if (args.n >= kFirstStateList && args.n <= kLastStateList)
        customers = ctx.store.customersWithOrderState(scope, args.n - 1, kRows);
    writeSelection(ctx, customers, reply);
}

void sepetSayisi(CallContext& ctx, const SepetSayisiArgs& args, Reply& reply)
{
    const std::optional<store::CustomerScope> scope = scopeOf(ctx, args.bil);
    reply.result(wire::int32(scope ? ctx.store.customersWithBasketCount(*scope) : 0));
}

// The client sends a fresh login record here with only its machine filled in: the counters are those of
// the user that machine is registered to, and all 0 for a record that names no such user.
void tusSonuclariVer(CallContext& ctx, const TusSonuclariVerArgs& args, Reply& reply)
{
    TTusSonuclari counters;
    if (const std::optional<store::CustomerScope> scope = scopeOf(ctx, args.bil)) {
        const QHash<int, int> perState = ctx.store.customersPerOrderState(*scope);
        counters.setAlindi(perState.value(1));
        counters.setOnaylandi(perState.value(2));
        counters.setGoruldu(perState.value(3));
        counters.setParcaliHazirlandi(perState.value(4));
        counters.setHazirlandi(perState.value(5));
        counters.setSevkEdildi(perState.value(6));
    }
    reply.result(wire::record(records::toJson(counters)));
}

} // namespace

void registerSelectionMethods(Dispatcher& dispatcher)
{
    dispatcher.add(cariAra);
    dispatcher.add(cariSepetVer);
    dispatcher.add(sepetSayisi);
    dispatcher.add(tusSonuclariVer);
}

} // namespace velun::appserver
