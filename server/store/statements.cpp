/*
 * Builds the catalogue of named SQL statements that SqlStore's run calls use, each paired with
 * sample bind values. commonStatements assembles it once into a function-local static. It starts
 * with a braced list of entries made by entry() with positional samples. Two entries follow whose
 * samples are named binds: people.update_user, and items.update, whose binds itemUpdateSample
 * builds over importableItemColumns. The report entries from reportStatements are appended last.
 * The sample constants at the top are shared by many entries, and the positional samples follow
 * the bind order of the SqlStore methods that run them, so a reordered bind on one side must be
 * mirrored on the other.
 */
#include "server/store/statements.h"

#include "server/store/storetypes.h"

namespace velun::appserver::store {
namespace {

// Sample binds: the demo store's dealer customer, an item (5 is on campaign), a basket line, a user.
constexpr int kCustomer = 1001;
// kItem is also the key of items.update's named sample and the item in the basket and invoice-line
// samples, so changing it moves all of these together.
constexpr int kItem = 5;
// The basket line bound by the basket.* statements that read, update, mark and delete a line.
constexpr int kLine = 1;
// Bound as the acting user in the machine, basket, balance and mail samples, and looked up by
// reports.user.
constexpr int kUser = 1;
// statement.add_invoice binds kMovement + 100000, that is 120002, rather than kMovement itself.
constexpr int kMovement = 20002; // an account movement (an invoice in the demo store)
// The machine name bound by the people.* machine statements and by mails.add.
const QString kMachine = QStringLiteral("TEST-MACHINE-0001");
// The time bound wherever a sample records when something happened: machines, mails, basket lines,
// orders, balances and account movements.
const QString kDate = QStringLiteral("2025-06-02 10:00:00");
// A JSON-array text of item numbers; items.rows binds it twice, at two placeholders.
const QString kItems = QStringLiteral("[5,7,42,3]");
// The customer selection: a representative, folded search words, customers, the row bound.
constexpr int kRep = 1;
// Search words as a JSON-array text of strings, bound by customers.search_all and
// customers.search_rep.
const QString kWords = QStringLiteral("[\"OTO\",\"IST\"]");
// A JSON-array text of customer numbers, bound only by customers.rows.
const QString kCustomers = QStringLiteral("[1001,1002,1007]");
// The row bound passed last to each customers.* list statement that takes one.
constexpr int kCustomerRows = 500;
// The day notices are shown on.
const QString kToday = QStringLiteral("2025-06-02");
// The table name listed as the may-read-whole table of every notices.* entry.
const QString kNotices = QStringLiteral("acilis_ekranlari");

// Builds an entry from a UTF-16 literal name, positional sample binds and the tables the statement
// may read whole. The third member is left empty, and the final flag is true for every entry made
// here. Entries that need named binds are built with an empty positional sample and get
// namedSample set afterwards.
StatementEntry entry(const char16_t* name, QVariantList sample, QStringList mayReadWhole = {})
{
    return StatementEntry{QString::fromUtf16(name), std::move(sample), {}, std::move(mayReadWhole), true};
}

// An invalid QVariant, which Qt's SQL module binds as NULL; samples use it where a column is left
// empty.
QVariant none()
{
    return QVariant();
}

QVariantMap itemUpdateSample()
{
    QVariantMap binds;
    // Each of the 27 importable columns is bound as a null under ':' plus its name.
    for (const QString& column : importableItemColumns())
        binds.insert(u':' + column, QVariant());
    // FIYAT is one of those columns, so this insert replaces its null with 12.5 rather than adding
    // a key; :stokno then adds the item, for 28 keys in all.
    binds.insert(QStringLiteral(":FIYAT"), 12.5);
    binds.insert(QStringLiteral(":stokno"), kItem);
    return binds;
}

// The reads of the reports (RaporGetir).
std::vector<StatementEntry> reportStatements()
{
    // day is bound where the report statements take before, and first where they take from. reps
    // names a table that several report reads may read whole.
    const QString day = QStringLiteral("2025-06-03");
    const QString first = QStringLiteral("2025-01-01");
    const QString reps = QStringLiteral("saticilar");
    // Builds nine entries whose samples follow SqlStore's bind order. For example, {kCustomer,
    // first, day, 20000} for reports.invoices matches customerDocuments' {customerNo, from,
    // before, limit}, so 20000 is the limit.
    return {
        entry(u"reports.user", {kUser}),
        entry(u"reports.customer", {kCustomer}),
        // A report over every customer reads them all, by code.
        entry(u"reports.customers", {20000}, {QStringLiteral("cariler"), reps}),
        // A representative may have a large share of all customers.
        entry(u"reports.customers_of_rep", {1, 20000}, {QStringLiteral("cariler"), reps}),
        entry(u"reports.reps_named", {QStringLiteral("AHMET YILMAZ")}, {reps}),
        entry(u"reports.movements", {kCustomer, day}),
        entry(u"reports.open_lines", {kCustomer, day, 20000}, {QStringLiteral("siparis_durumlari")}),
        entry(u"reports.invoices", {kCustomer, first, day, 20000}, {reps}),
        entry(u"reports.orders", {kCustomer, first, day, 20000}, {reps}),
    };
}

} // namespace

const QStringList& importableItemColumns()
{
    // A function-local static, built once on the first call; concurrent first calls still
    // initialize it only once, and the returned reference stays valid for the life of the program.
    // itemUpdateSample uses these names unchanged as the named binds of items.update.
    static const QStringList columns = {
        QStringLiteral("ADI"),      QStringLiteral("FINISHKOD"),     QStringLiteral("PKOD"),
        QStringLiteral("DPKOD"),    QStringLiteral("URETICIKODU"),   QStringLiteral("DIGERADI"),
        QStringLiteral("MARKA"),    QStringLiteral("MODEL"),         QStringLiteral("OZELKOD"),
        QStringLiteral("ANAGRUP"),  QStringLiteral("ALTGRUP"),       QStringLiteral("DEPARTMAN"),
        QStringLiteral("RENK"),     QStringLiteral("BEDEN"),         QStringLiteral("BIRIM"),
        QStringLiteral("BARKODNO"), QStringLiteral("KDV"),           QStringLiteral("FIYAT"),
        QStringLiteral("ISK1"),     QStringLiteral("ISK2"),          QStringLiteral("ISK3"),
        QStringLiteral("ISK4"),     QStringLiteral("KAMPANYALI"),    QStringLiteral("KAMPFIYAT"),
        QStringLiteral("YENI"),     QStringLiteral("TEDARIKDURUMU"), QStringLiteral("KRITIKMIKTAR"),
    };
    return columns;
}

const std::vector<StatementEntry>& commonStatements()
{
    // The same once-only initialization, here through an immediately invoked lambda so the vector
    // can be built in several steps; later calls return the same vector.
    static const std::vector<StatementEntry> statements = [] {
        // Groups entries by statement prefix. Positional samples follow the bind order of the
        // SqlStore method that runs each statement: documents.add gets addDocument's seven values
        // in order, notices.add gets addNotice's seven, notices.set_order gets {order, number} and
        // rates.set gets {currency, value, date}. mails.add takes 21 positional binds. An entry
        // without a table list names no table to read whole; documents.get and documents.content,
        // for example, list none, while documents.list does.
        std::vector<StatementEntry> s = {
            entry(u"settings.get", {kClientVersionKey}),
            entry(u"settings.set", {QStringLiteral("kept"), QStringLiteral("evet")}),

            entry(u"people.machine_user", {kMachine}),
            entry(u"people.customer_exists", {kCustomer}),
            entry(u"people.customer_of_rep", {kCustomer, 1}),
            entry(u"people.customer_dealer_type", {kCustomer}),
            entry(u"people.customer_discount", {kCustomer}),
            entry(u"people.customer_details", {kCustomer}),
            entry(u"people.rep_exists", {1}),
            entry(u"people.user_by_name", {QStringLiteral("DEMO")}),
            entry(u"people.add_user",
                  {QStringLiteral("YENI"), QStringLiteral("1"), none(), none(), none(), none(), none()}),
            entry(u"people.users", {}, {QStringLiteral("kullanicilar")}),
            entry(u"people.machine_owner", {kMachine}),
            entry(u"people.register_machine", {kMachine, kUser, kDate}),
            entry(u"people.unregister_machine", {kMachine}),
            entry(u"people.machines", {}, {QStringLiteral("makineler")}),
            // Stops at the first row of each table.
            entry(u"people.store_holds_data", {},
                  {QStringLiteral("kullanicilar"), QStringLiteral("cariler"), QStringLiteral("stoklar")}),

            entry(u"mails.add", {QStringLiteral("MailGonserCari"),
                                 kMachine,
                                 kUser,
                                 QString(),
                                 QStringLiteral("t1"),
                                 QStringLiteral("t2"),
                                 QStringLiteral("t3"),
                                 QStringLiteral("t4"),
                                 QStringLiteral("t5"),
                                 QStringLiteral("t6"),
                                 QStringLiteral("t7"),
                                 QStringLiteral("t8"),
                                 QStringLiteral("t9"),
                                 QStringLiteral("t10"),
                                 QStringLiteral("t11"),
                                 QStringLiteral("t12"),
                                 QStringLiteral("t13"),
                                 QStringLiteral("t14"),
                                 QStringLiteral("t15"),
                                 none(),
                                 kDate}),
            entry(u"mails.list", {}, {QStringLiteral("giden_mailler")}),
            entry(u"mails.get", {1}),
            entry(u"mails.due",
                  {QStringLiteral("2025-06-02T10:00:00Z"), QStringLiteral("2025-06-02T09:50:00Z")}),
            entry(u"mails.take",
                  {QStringLiteral("sunucu-1"), QStringLiteral("2025-06-02T10:00:00Z"),
                   QStringLiteral("velun.1@ornek.com.tr"), 1, QStringLiteral("2025-06-02T09:50:00Z")}),
            entry(u"mails.delivered",
                  {QStringLiteral("2025-06-02T10:00:01Z"), 1, QStringLiteral("sunucu-1")}),
            entry(u"mails.failed", {0, QStringLiteral("451"), QStringLiteral("2025-06-02T10:01:01Z"), 1,
                                    QStringLiteral("sunucu-1")}),

            entry(u"search.exact_code", {QStringLiteral("8690000000052"), 500}),
            entry(u"search.words", {QStringLiteral("\"FREN\""), QStringLiteral("[\"QZ\"]"), 500}),
            entry(u"search.code_prefix", {QStringLiteral("MR"), QStringLiteral("[\"MR\"]"), 500}),

            entry(u"items.rows", {kItems, kItems}),
            entry(u"items.picture", {kItem}),
            entry(u"items.new", {500}),
            entry(u"items.campaign", {500}),
            entry(u"items.campaign_deliverable", {500}),

            entry(u"items.warehouses", {}, {QStringLiteral("depolar")}),
            entry(u"items.by_barcode", {QStringLiteral("8690000000052")}),
            entry(u"items.add", {QStringLiteral("YENI-1"), QStringLiteral("Yeni"), 10.0}),
            entry(u"items.delete_oems", {kItem}),
            entry(u"items.add_oem", {kItem, 9, QStringLiteral("1A2 345 678")}),
            entry(u"items.set_quantity", {kItem, 1, 5.0}),
            entry(u"items.set_on_the_way", {kItem, 1, 5.0}),
            entry(u"items.fill_warehouses", {kItem}, {QStringLiteral("depolar")}),

            entry(u"accounts.tolerance", {kCustomer}),
            entry(u"accounts.credit", {kCustomer}),
            entry(u"accounts.debts", {kCustomer}),

            entry(u"basket.item_terms", {kCustomer, kItem}),
            entry(u"basket.line_of_item", {kCustomer, kItem}),
            entry(u"basket.line_item", {kLine, kCustomer}),
            entry(u"basket.line_customer", {kLine}),
            entry(u"basket.add_line", {kCustomer, kItem, QStringLiteral("B"), QStringLiteral("N"), 1.0, 10.0,
                                       0.0, 20.0, 0, 10.0, 0.0, 10.0, 10.0, 2.0, 12.0, kUser, kDate}),
            entry(u"basket.update_line", {QStringLiteral("B"), QStringLiteral("N"), 2.0, 10.0, 0.0, 20.0, 0,
                                          20.0, 0.0, 10.0, 20.0, 4.0, 24.0, 1, kUser, kLine}),
            entry(u"basket.lines", {kCustomer}),
            entry(u"basket.log_deleted_line", {QStringLiteral("not"), kUser, kDate, kLine}),
            entry(u"basket.delete_line", {kLine}),
            entry(u"basket.log_deleted_all", {QStringLiteral("not"), kUser, kDate, kCustomer}),
            entry(u"basket.delete_all", {kCustomer}),
            entry(u"basket.mark_line", {0, kLine}),
            entry(u"basket.has_selected", {kCustomer}),

            entry(u"orders.delivery_options", {}, {QStringLiteral("teslim_secenekleri")}),
            entry(u"orders.cargo_kinds", {}, {QStringLiteral("kargo_turleri")}),
            entry(u"orders.cargo_firms", {1}),
            entry(u"orders.delivery_option_active", {1}),
            entry(u"orders.cargo_kind_active", {1}),
            entry(u"orders.cargo_firm_active", {1, 1}),
            entry(u"orders.add", {kCustomer, kDate, kUser, 1, 1, 1, QStringLiteral("not")}),
            entry(u"orders.add_lines_from_basket", {5001, kDate, kCustomer}),
            entry(u"orders.remove_ordered_lines", {kCustomer}),
            entry(u"orders.states", {}, {QStringLiteral("siparis_durumlari")}),
            entry(u"orders.header", {5001}),
            entry(u"orders.line_states", {5001}),
            entry(u"orders.of_customer", {kCustomer}, {QStringLiteral("siparis_durumlari")}),
            entry(u"orders.set_state", {2, 5001, 1}),
            entry(u"orders.log_state", {5001, 1, 2, QStringLiteral("admin"), kDate}),
            entry(u"orders.deliver_line", {1.0, 1.0, 70001, 5001, 1.0}),
            entry(u"orders.log_delivery", {5001, 70001, 1.0, QStringLiteral("admin"), kDate}),
            entry(u"orders.list", {kCustomer},
                  {QStringLiteral("siparis_durumlari"), QStringLiteral("teslim_secenekleri"),
                   QStringLiteral("kargo_turleri"), QStringLiteral("kargo_firmalari")}),
            entry(u"orders.footer", {5001},
                  {QStringLiteral("siparis_durumlari"), QStringLiteral("teslim_secenekleri"),
                   QStringLiteral("kargo_turleri"), QStringLiteral("kargo_firmalari")}),
            entry(u"orders.lines_of_order", {5001},
                  {QStringLiteral("teslim_secenekleri"), QStringLiteral("kargo_turleri")}),
            entry(u"orders.lines_of_customer", {kCustomer},
                  {QStringLiteral("teslim_secenekleri"), QStringLiteral("kargo_turleri")}),
            entry(u"balances.open_lines", {kCustomer},
                  {QStringLiteral("teslim_secenekleri"), QStringLiteral("kargo_turleri")}),
            entry(u"balances.line", {70001}),
            entry(u"balances.set_open", {1.0, 1.0, 70001, 2.0}),
            entry(u"balances.set_price",
                  {12.0, 5.0, 24.0, 1.2, 11.4, 22.8, 4.56, 27.36, 70001, 2.0, 10.0, 0.0}),
            entry(u"balances.log",
                  {70001, QStringLiteral("DEGISTIR"), 2.0, 1.0, 10.0, 10.0, 0.0, 0.0, kUser, kDate}),
            entry(u"orders.lines_of_customer_item", {kCustomer, kItem},
                  {QStringLiteral("teslim_secenekleri"), QStringLiteral("kargo_turleri")}),

            // The account statement reads one customer's movements, one invoice, one collection, one payment.
            entry(u"statement.movements", {kCustomer}),
            entry(u"statement.invoice_lines", {kMovement, kCustomer}, {QStringLiteral("saticilar")}),
            entry(u"statement.invoice_header_totals", {kMovement}),
            entry(u"statement.invoice_line_amounts", {kMovement}),
            entry(u"statement.collection_rows", {kMovement}),
            entry(u"statement.card_payment_of_movement", {kMovement}),
            entry(u"statement.card_payment", {1}),
            entry(u"statement.add_movement",
                  {kCustomer, kDate, QStringLiteral("Tahsilat"), QStringLiteral("MKB1"), 0.0, 10.0, none(),
                   QStringLiteral("Nakit")}),
            entry(u"statement.uninvoiced_deliveries", {5001, 5001}),
            entry(u"statement.invoice_terms", {kCustomer}),
            entry(u"statement.movements_of_document",
                  {kCustomer, QStringLiteral("Satış Faturası"), QStringLiteral("VLN1")}),
            entry(u"statement.add_invoice",
                  {kMovement + 100000, QStringLiteral("VLN1"), QStringLiteral("Satış Faturası"),
                   QStringLiteral("2025-06-02"), 1, 30, QString(), none(), QString(), 5001,
                   QStringLiteral("SIP5001"), QStringLiteral("2025-06-01"), 10.0, 0.0, 10.0, 2.0, 12.0}),
            entry(u"statement.add_invoice_line",
                  {kMovement, kItem, QStringLiteral("B"), QStringLiteral("Ad"), 1.0, 10.0, 10.0, 0.0, 20.0,
                   0.0, 10.0, 10.0, 2.0, QStringLiteral("10:00")}),
            entry(u"statement.add_collection_row",
                  {kMovement, QStringLiteral("2025-06-02"), QStringLiteral("Nakit"), QStringLiteral("TL"),
                   QStringLiteral("MKB1"), none(), 10.0, QStringLiteral("TL"), 1.0, QString(), 0.0,
                   QStringLiteral("10:00")}),

            // The customer selection reads what it lists, never the orders or account movements whole.
            // The customers are thousands, not the catalogue's million: a sales manager's lists go through
            // all of them, and PostgreSQL reads them whole where that costs less than following a
            // representative's index. The open baskets are few, read whole to find whose they are.
            entry(u"customers.search_all", {kWords, kCustomerRows},
                  {QStringLiteral("cariler"), QStringLiteral("cari_arama")}),
            entry(u"customers.search_rep", {kRep, kWords, kCustomerRows}, {QStringLiteral("cariler")}),
            entry(u"customers.with_basket_all", {kCustomerRows},
                  {QStringLiteral("cariler"), QStringLiteral("sepet")}),
            entry(u"customers.with_basket_rep", {kRep, kCustomerRows},
                  {QStringLiteral("cariler"), QStringLiteral("sepet")}),
            entry(u"customers.with_state_all", {2, kCustomerRows}, {QStringLiteral("cariler")}),
            entry(u"customers.with_state_rep", {kRep, 2, kCustomerRows}, {QStringLiteral("cariler")}),
            entry(u"customers.basket_count_all", {}, {QStringLiteral("cariler"), QStringLiteral("sepet")}),
            entry(u"customers.basket_count_rep", {kRep},
                  {QStringLiteral("cariler"), QStringLiteral("sepet")}),
            entry(u"customers.state_counts_all", {},
                  {QStringLiteral("siparis_durumlari"), QStringLiteral("cariler")}),
            entry(u"customers.state_counts_rep", {kRep},
                  {QStringLiteral("siparis_durumlari"), QStringLiteral("cariler")}),
            entry(u"customers.rows", {kCustomers}, {QStringLiteral("saticilar"), QStringLiteral("sepet")}),

            // Notices, news texts, banners and rates are a handful of rows each (a planner may well read
            // them whole rather than through the kind's index); the counters go through the customer's
            // indexes.
            entry(u"notices.shown", {1, kToday, kToday}, {kNotices}),
            entry(u"notices.shown_count", {2, kToday, kToday}, {kNotices}),
            entry(u"notices.shown_at", {2, kToday, kToday, 1}, {kNotices}),
            entry(u"notices.list", {}, {kNotices}),
            entry(u"notices.get", {1}, {kNotices}),
            entry(u"notices.add",
                  {1, 5, QStringLiteral("Başlık"), QStringLiteral("#YENİ#"), QByteArray("\xff\xd8\xff"),
                   kToday, none()},
                  {kNotices}),
            entry(u"notices.set_order", {3, 1}, {kNotices}),
            entry(u"notices.withdraw", {1}, {kNotices}),
            entry(u"notices.last_order", {1}, {kNotices}),
            entry(u"notices.active_picture_bytes", {1}, {kNotices}),
            entry(u"news.texts", {}, {QStringLiteral("kayan_yazilar")}),
            entry(u"news.clear", {}, {QStringLiteral("kayan_yazilar")}),
            entry(u"news.add", {QStringLiteral("<b>Haber</b>")}),
            entry(u"banner.get", {}, {QStringLiteral("bannerlar")}),
            entry(u"banner.clear", {}, {QStringLiteral("bannerlar")}),
            entry(u"banner.add", {QByteArray("GIF89a")}),
            // The documents: a short list, read whole.
            entry(u"documents.active", {}, {QStringLiteral("dosyalar")}),
            entry(u"documents.list", {}, {QStringLiteral("dosyalar")}),
            entry(u"documents.get", {1}),
            entry(u"documents.content", {1}),
            entry(u"documents.add", {QStringLiteral("Fiyat Listesi"), QStringLiteral("fiyat.pdf"), kDate, 4,
                                     qint64(1024), QStringLiteral("00ff"), QStringLiteral("00ff")}),
            entry(u"documents.withdraw", {1}),
            entry(u"documents.last_order", {}, {QStringLiteral("dosyalar")}),
            entry(u"rates.get", {QStringLiteral("USD")}, {QStringLiteral("kurlar")}),
            entry(u"rates.set", {QStringLiteral("USD"), 32.5, kToday}, {QStringLiteral("kurlar")}),
            entry(u"counters.basket_lines", {kCustomer}),
            entry(u"counters.open_backorder", {kCustomer}),
        };
        // people.update_user takes only named binds, so its positional sample is empty and its
        // namedSample is filled in here.
        StatementEntry updateUser = entry(u"people.update_user", {});
        // Each :set flag is paired with its value: this sample sets :setCustomer to 1 with a
        // customer number, and :setRep to 0 with a null :rep.
        updateUser.namedSample = {{QStringLiteral(":password"), QStringLiteral("5678")},
                                  {QStringLiteral(":type"), none()},
                                  {QStringLiteral(":active"), none()},
                                  {QStringLiteral(":setCustomer"), 1},
                                  {QStringLiteral(":customer"), kCustomer},
                                  {QStringLiteral(":setRep"), 0},
                                  {QStringLiteral(":rep"), none()},
                                  {QStringLiteral(":mail"), none()},
                                  {QStringLiteral(":name"), QStringLiteral("DEMO")}};
        // The named entries come after the braced list, so in the catalogue's order they follow
        // counters.open_backorder.
        s.push_back(updateUser);
        StatementEntry updateItem = entry(u"items.update", {});
        updateItem.namedSample = itemUpdateSample();
        s.push_back(updateItem);
        // The report entries are appended last, after the two named entries. reportStatements
        // builds a new vector on each call, but here it runs only once.
        const std::vector<StatementEntry> reports = reportStatements();
        s.insert(s.end(), reports.begin(), reports.end());
        // The finished vector initializes the static; no later call rebuilds it.
        return s;
    }();
    return statements;
}

} // namespace velun::appserver::store
