// Login record, customer details of a machine, and the requests and mails users send.

#include "appserver/database.h"
#include "appserver/dispatcher.h"
#include "appserver/methodargs.h"
#include "appserver/methods.h"
#include "appserver/storequeries.h"

#include "server/protocol/baglantiu.h"
#include "server/protocol/mobilstokunit.h"

#include <QSqlQuery>
#include <QVariant>

namespace velun::appserver {
namespace {

// Beyond this a field is not a typed form value; refusing it keeps the mail table sane.
constexpr qsizetype kMaxMailFieldBytes = 64 * 1024;

// Answers with one TSonucBilgisi for the machine id in idsi. The id and the client version are set
// in every answer. The user fields, Varmi among them, are set only when store::machineUser finds a
// user for the machine, so an unknown machine still gets a record rather than an error.
void buyukGetir(CallContext& ctx, const BuyukGetirArgs& args, Reply& reply)
{
    const QString machineId = args.idsi;
    TSonucBilgisi record;
    record.setBILGISAYARID(machineId);
    record.setVersion(store::clientVersion(ctx.database));
    if (const std::optional<store::MachineUser> user = store::machineUser(ctx.db, machineId)) {
        record.setVarmi(true);
        record.setADI(user->name);
        record.setSIFRE(user->password);
        // AKTIF goes out as 1 or 0 from mayLogIn(), not copied from a stored column.
        record.setAKTIF(user->mayLogIn() ? 1 : 0);
        record.setMusteriTipi(user->type);
        record.setSirano(user->userId);
        record.setKullanicimail(user->mail);
        record.setCARINO(user->customerNo);
        record.setCariAdi(user->customerName);
        record.setcarikod(user->customerCode);
        record.setSaticiNo(user->repNo);
        record.setSaticiAdi(user->repName);
        record.setSaticiTelefon(user->repPhone);
        record.setSaticiMail(user->repMail);
    }
    reply.result(wire::record(records::toJson(record)));
}

// sirano 0: the customer of the machine's user; otherwise that customer number, if the user may see it.
void mobilCariBilgisiGetir(CallContext& ctx, const MobilCariBilgisiGetirArgs& args, Reply& reply)
{
    const qint32 requested = args.sirano;
    const QString machineId = args._idsi;
    const std::optional<store::MachineUser> user = store::machineUser(ctx.db, machineId);
    // An unknown machine and a negative sirano get the same empty record, so the client cannot
    // tell the two apart.
    if (!user || requested < 0) {
        reply.result(wire::record(json::Value()));
        return;
    }
    // Example: sirano 0 for a user with customerNo 42 reads customer 42. Sirano 17 reads customer
    // 17, but only when maySeeCustomer allows it. A user whose customerNo is 0 or less and who
    // asks with sirano 0 gets the empty record.
    const int customerNo = requested == 0 ? user->customerNo : requested;
    if (customerNo <= 0 || !store::maySeeCustomer(ctx.db, *user, customerNo)) {
        reply.result(wire::record(json::Value()));
        return;
    }

    // cari_bakiyeler has a row for every customer, so the inner join drops none. The left join
    // with COALESCE gives empty representative texts to a customer without a representative. The
    // column order here is the index order read below.
    QSqlQuery q = exec(ctx.db,
                       QStringLiteral(
                           "SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.YETKILI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR, c.ULKE, "
                           "c.TEL1, c.TEL2, c.FAX1, c.FAX2, c.GSM, c.EMAIL, c.VERGIDAIRESI, c.VERGINO, c.OZELKOD, "
                           "c.ANAGRUP, c.ALTGRUP, b.TLBORC, b.TLALACAK, b.TLBAKIYE, "
                           "COALESCE(s.SATICIADI, ''), COALESCE(s.SATICITELEFON, ''), COALESCE(s.SATICIMAIL, '') "
                           "FROM cariler c JOIN cari_bakiyeler b ON b.CARINO = c.CARINO "
                           "LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO WHERE c.CARINO = ?"),
                       {customerNo});
    if (!q.next()) {
        reply.result(wire::record(json::Value()));
        return;
    }
    const auto text = [&q](int i) { return q.value(i).toString(); };
    TMobilCariBilgisi c;
    c.setBILGISAYARID(machineId);
    c.setCARINO(q.value(0).toInt());
    c.setCARIKOD(text(1));
    c.setCARIADI(text(2));
    c.setYETKILI(text(3));
    c.setADRES1(text(4));
    c.setADRES2(text(5));
    c.setILCE(text(6));
    c.setSEHIR(text(7));
    c.setULKE(text(8));
    c.setTEL1(text(9));
    c.setTEL2(text(10));
    c.setFAX1(text(11));
    c.setFAX2(text(12));
    c.setGSM(text(13));
    c.setEMAIL(text(14));
    c.setVERGIDAIRESI(text(15));
    c.setVERGINO(text(16));
    c.setOzelKod(text(17));
    c.setAnaGrup(text(18));
    c.setAltGrup(text(19));
    // The balances come from the view, where TLBAKIYE is debit minus credit: a debit of 1000 and a
    // credit of 250 give 750.
    c.setTLBORC(q.value(20).toDouble());
    c.setTLALACAK(q.value(21).toDouble());
    c.setTLBAKIYE(q.value(22).toDouble());
    c.setSATICIADI(text(23));
    c.setSATICITELEFON(text(24));
    c.setSATICIMAIL(text(25));
    // The mail forms send these back as the sender's own login data.
    c.setKULLANICIADI(user->name);
    c.setSIFRE(user->password);
    c.setMAIL(user->mail);
    reply.result(wire::record(records::toJson(c)));
}

// Both mail methods share the first sixteen texts (idsi, the machine, first); MailGonserCariNormal
// adds the message (konu).
template <class MailArgs>
void storeMail(CallContext& ctx, const MailArgs& args, Reply& reply, bool withMessage)
{
    // Texts are gathered in the order forEachInput yields them, and that order fixes their indexes
    // below. The limit counts UTF-8 bytes, not characters: 40 000 'ş' take 80 000 bytes and are
    // refused. The throw comes before any database access, so a refused request stores nothing.
    QStringList texts;
    args.forEachInput([&texts](QStringView name, const QString& text) {
        texts.append(store::nonNull(text));
        if (texts.last().toUtf8().size() > kMaxMailFieldBytes)
            throw BusinessError(QStringLiteral("%1 alanı çok uzun (en çok 64 KiB)").arg(name));
    });

    // texts[0] is the machine id. An unknown machine still stores its row, with a null KULLANICI
    // and the distributor as recipient.
    const std::optional<store::MachineUser> user = store::machineUser(ctx.db, texts[0]);
    const QString distributor = ctx.database.setting(QStringLiteral("distributor_mail"));
    // A request goes to the distributor; a mail goes to the sender's representative when there is one.
    const QString recipient = store::nonNull(withMessage && user && !user->repMail.isEmpty() ? user->repMail : distributor);

    QVariantList binds;
    binds << (withMessage ? QStringLiteral("MailGonserCariNormal") : QStringLiteral("MailGonserCari"));
    // The binds follow the column list: YONTEM, BILGISAYARID, KULLANICI and ALICI, then texts 1 to
    // 15 for BASLIK to KARGOAMBAR, then KONU and TARIH. That makes 21 values for 21 placeholders.
    binds << texts[0] << (user ? QVariant(user->userId) : QVariant(QMetaType::fromType<int>())) << recipient;
    for (int i = 1; i < 16; ++i)
        binds << texts[i];
    // MailGonserCari binds a null QString, so a request's KONU is stored as NULL, as the schema
    // gives requests.
    binds << (withMessage ? QVariant(texts[16]) : QVariant(QMetaType::fromType<QString>()));
    binds << store::nowText();

    // DURUM, GONDERIMTARIHI and HATA take their column defaults, so each stored row starts as
    // waiting (0).
    inTransaction(ctx.db, [&] {
        exec(ctx.db,
             QStringLiteral("INSERT INTO giden_mailler(YONTEM, BILGISAYARID, KULLANICI, ALICI, BASLIK, FIRMAADI, ADRES1, "
                            "ADRES2, ILCE, SEHIR, TELEFON, FAX, VD, VN, YETKILI, KULLANICIADI, SIFRE, MAIL, KARGOAMBAR, "
                            "KONU, TARIH) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             binds);
    });
    // The 1 is sent only after the insert's call has returned.
    reply.result(wire::int32(1));
}

} // namespace

// Both mail methods run storeMail and differ only in withMessage.
void registerLoginMethods(Dispatcher& dispatcher)
{
    dispatcher.add(buyukGetir);
    dispatcher.add(mobilCariBilgisiGetir);
    dispatcher.add<MailGonserCariArgs>([](CallContext& ctx, const MailGonserCariArgs& args, Reply& reply) {
        storeMail(ctx, args, reply, false);
    });
    dispatcher.add<MailGonserCariNormalArgs>(
        [](CallContext& ctx, const MailGonserCariNormalArgs& args, Reply& reply) {
            storeMail(ctx, args, reply, true);
        });
}

} // namespace velun::appserver
