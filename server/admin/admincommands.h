#pragma once
// The admin command line's commands, one member function each, defined by subcommand group: the store
// (storecommands.cpp), users and machines (usercommands.cpp), versions and keys (releasecommands.cpp),
// the CSV imports (importcommands.cpp), mail (mailcommands.cpp), orders and the account
// (ordercommands.cpp), notices, news, banner and rates (noticecommands.cpp), documents
// (documentcommands.cpp). admin.cpp reads the subcommand and calls its member.

#include "server/admin/commandline.h"
#include "server/admin/noticefiles.h"
#include "server/store/store.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTextStream>
#include <cmath>

namespace velun::appserver::admin {

class Admin
{
public:
    // in: where a password is read from; terminal: in is a terminal, read without echo after a prompt.
    Admin(QTextStream& in, QTextStream& out, QTextStream& err, bool terminal)
        : m_in(in), m_out(out), m_err(err), m_terminal(terminal)
    {
    }
    // The subcommand and its options: exit code 0 or 1; throws UsageError for a wrong command line.
    int run(const QStringList& args);

private:
    int init(const Options& o);
    int copy(const Options& o);
    int demo(const Options& o);

    // Checks the values common to add and set; returns the fields to write. Needs no store, so that
    // a wrong value is a usage error whatever the store holds.
    store::UserChanges userFields(const Options& o);
    static bool isEmpty(const store::UserChanges& f);

    // The customer and representative named must exist; the password is warned about once it is valid.
    void checkUserFields(const store::UserChanges& fields, store::Store& db);
    QString userName(const Options& o);
    int userAdd(const Options& o);
    int userSet(const Options& o);
    int userList(const Options& o);
    int machineRegister(const Options& o);
    int machineUnregister(const Options& o);
    int machineList(const Options& o);
    int versionSet(const Options& o);
    int keygen(const Options& o);
    int versionShow(const Options& o);
    static QByteArray readImportFile(const Options& o, const QString& usage);
    int importMovementsCsv(const Options& o);
    int importCsv(const Options& o);
    int mailsList(const Options& o);

    // The relay the server delivers the outgoing mails to, kept in the store's settings. Without options:
    // what is set (the password as stars).
    int mailConfig(const Options& o);
    static qint64 orderNumber(const Options& o);

    // Who the trace names: --by, else the account the command runs under.
    static QString actor(const Options& o);

    // An amount in TL or a rate: a positive number with at most two decimals (rates four), a point or a
    // comma before the decimals.
    static double amountOption(const Options& o, const QString& name, int decimals);
    static QString dayOption(const Options& o, const QString& name);

    // A sales invoice of what was delivered of an order and is on none of its sales invoices yet, priced
    // as the order lines were; due after the customer's term.
    int accountInvoice(const Options& o);

    // A collection ("Tahsilat", credit) or a payment to the customer ("Tediye", debit) of one row.
    int accountCollection(const Options& o, bool payment);

    // A quantity people type: a whole number from 1 up, with a point or a comma as the decimal separator
    // of a zero fraction ("3", "3.0", "3,0").
    static double quantityOption(const Options& o);
    static QString number(double v) { return QLocale().toString(v, 'f', v == std::floor(v) ? 0 : 2); }

    store::OrderHeader existingOrder(store::Store& db, qint64 orderNo);
    void printOrder(store::Store& db, qint64 orderNo);
    int orderList(const Options& o);
    int orderShow(const Options& o);

    // Orders move forward only: "Alındı" -> "Onaylandı" -> "Görüldü" -> "Parçalı Hazırlandı" ->
    // "Hazırlandı" -> "Sevk Edildi", steps may be skipped.
    int orderState(const Options& o);

    // A delivery of one line (--line, the whole open balance or --quantity of it) or of every open line
    // whole. The order then becomes "Parçalı Hazırlandı" while something is open, "Hazırlandı" when
    // nothing is, unless it is further on already.
    int orderDeliver(const Options& o);
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    static QString kindName(int kind);

    // A file the command takes: read whole, at most `limit` bytes.
    static QByteArray readInputFile(const QString& path, qint64 limit);

    // A picture file of one of the formats, checked by its content (not by its name).
    static PictureInfo pictureFile(const QString& path, const QByteArray& bytes,
                                   std::initializer_list<PictureFormat> formats);
    static int noticeKind(const Options& o);

    // An announcement or opening advertisement: title, search key, picture, its days and its place.
    int noticeAdd(const Options& o);
    static QString noticeState(const store::Notice& n, const QString& day);
    int noticeList(const Options& o);
    store::Notice existingNotice(store::Store& db, qint64 number, bool mustBeActive);
    int noticeOrder(const Options& o);
    int noticeWithdraw(const Options& o);

    // Documents of the files tab: the bytes go to the documents folder (named by their SHA-256), name,
    // size, hash and description to the table.
    int documentAdd(const Options& o);
    int documentList(const Options& o);
    int documentWithdraw(const Options& o);

    // The news line: one text, shown as the client's line shows it (a simple HTML subset).
    static constexpr int kMaxNewsLength = 4000;
    int newsSet(const Options& o);
    int newsShowOrClear(const Options& o, bool clear);

    // The banner: an animated GIF.
    int bannerSet(const Options& o);
    int bannerClear(const Options& o);

    // Exchange rates in TL, by hand (one or both) or from the central bank's daily file.
    int ratesSet(const Options& o);
    int ratesImport(const Options& o);
    int ratesShow(const Options& o);
    void printRates(store::Store& db);

    static constexpr int kStatePartlyPrepared = 4; // "Parçalı Hazırlandı"
    static constexpr int kStatePrepared = 5;       // "Hazırlandı"

    void warnDealerWithoutCustomer(store::Store& db, const QString& name);
    void warn(const QString& text) { m_err << QStringLiteral("Uyarı: ") << text << u'\n'; }

    // The password an option names: "-" reads it from the terminal or standard input; a password
    // written on the command line is refused (every user of the machine sees it in the process list).
    QString readPassword(const Options& o, const QString& option);

    QTextStream& m_in;
    QTextStream& m_out;
    QTextStream& m_err;
    bool m_terminal = false;
};

} // namespace velun::appserver::admin
