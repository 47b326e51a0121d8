// Login record, customer details of a machine, and the requests and mails users send.

#include "protocol/baglantiu.h"
#include "protocol/mobilstokunit.h"
#include "server/dispatch/access.h"
#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/methods.h"
#include "server/store/passwordhash.h"

#include <QVariant>

namespace velun::appserver {
namespace {

// Beyond this a field is not a typed form value; refusing it keeps the mail table sane.
constexpr qsizetype kMaxMailFieldBytes = 64 * 1024;

// Before a login a machine learns only whether a user is registered for it and which client version is
// current: the user's name, details and password are never told to a machine identifier alone.
TSonucBilgisi machineRecord(store::Store& store, const QString& machineId, bool registered)
{
    TSonucBilgisi record;
    record.setBILGISAYARID(machineId);
    record.setVersion(clientVersion(store));
    record.setVarmi(registered);
    return record;
}

// Look-ups of unregistered machines count against the caller's address: an address held back is told
// that no machine is registered, without a look-up.
void buyukGetir(CallContext& ctx, const BuyukGetirArgs& args, Reply& reply)
{
    const QString address = ctx.logins.addressKey(ctx.peer);
    bool registered = false;
    if (ctx.logins.mayTry({address})) {
        registered = ctx.store.machineUser(args.idsi).has_value();
        if (!registered)
            ctx.logins.failed({address});
    }
    reply.result(wire::record(records::toJson(machineRecord(ctx.store, args.idsi, registered))));
}

// The login: the user registered for the machine, if the typed name is that user's and the typed
// password matches the stored hash. A refusal is the machine's record with no user in it (ADI empty),
// the same whether the name, the password or the machine is wrong. SIFRE always travels empty.
void girisYap(CallContext& ctx, const GirisYapArgs& args, Reply& reply)
{
    // Checked against when the name or the machine is wrong, so that every refusal takes as long.
    static const QString standIn = store::hashPassword(QStringLiteral("yerine geçen"));
    const std::optional<store::MachineUser> user = ctx.store.machineUser(args.idsi);
    TSonucBilgisi record = machineRecord(ctx.store, args.idsi, user.has_value());
    // Guessing is held back per user name and per address: a held-back try is refused unchecked.
    const QString nameKey = LoginThrottle::userKey(args.adi);
    const QString address = ctx.logins.addressKey(ctx.peer);
    if (!ctx.logins.mayTry({nameKey, address})) {
        reply.result(wire::record(records::toJson(record)));
        return;
    }
    const bool named = user && user->name == args.adi;
    const bool matches = store::passwordMatches(named ? user->password : standIn, args.sifre);
    if (!(named && matches))
        ctx.logins.failed({nameKey, address});
    else
        ctx.logins.succeeded(nameKey);
    if (named && matches) {
        record.setADI(user->name);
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
    const std::optional<store::MachineUser> user = ctx.store.machineUser(machineId);
    if (!user || requested < 0) {
        reply.result(wire::record(json::Value()));
        return;
    }
    const int customerNo = requested == 0 ? user->customerNo : requested;
    if (customerNo <= 0 || !maySeeCustomer(ctx.store, *user, customerNo)) {
        reply.result(wire::record(json::Value()));
        return;
    }

    const std::optional<store::CustomerDetails> details = ctx.store.customerDetails(customerNo);
    if (!details) {
        reply.result(wire::record(json::Value()));
        return;
    }
    TMobilCariBilgisi c;
    c.setBILGISAYARID(machineId);
    c.setCARINO(details->customerNo);
    c.setCARIKOD(details->code);
    c.setCARIADI(details->name);
    c.setYETKILI(details->contact);
    c.setADRES1(details->address1);
    c.setADRES2(details->address2);
    c.setILCE(details->district);
    c.setSEHIR(details->city);
    c.setULKE(details->country);
    c.setTEL1(details->phone1);
    c.setTEL2(details->phone2);
    c.setFAX1(details->fax1);
    c.setFAX2(details->fax2);
    c.setGSM(details->gsm);
    c.setEMAIL(details->mail);
    c.setVERGIDAIRESI(details->taxOffice);
    c.setVERGINO(details->taxNumber);
    c.setOzelKod(details->specialCode);
    c.setAnaGrup(details->group);
    c.setAltGrup(details->subGroup);
    c.setTLBORC(details->debit);
    c.setTLALACAK(details->credit);
    c.setTLBAKIYE(details->debit - details->credit);
    c.setSATICIADI(details->repName);
    c.setSATICITELEFON(details->repPhone);
    c.setSATICIMAIL(details->repMail);
    // The mail forms send these back as the sender's own login data; the password never leaves the server.
    c.setKULLANICIADI(user->name);
    c.setMAIL(user->mail);
    reply.result(wire::record(records::toJson(c)));
}

// Both mail methods share the first sixteen texts (idsi, the machine, first); MailGonserCariNormal
// adds the message (konu).
template <class MailArgs>
void storeMail(CallContext& ctx, const MailArgs& args, Reply& reply, bool withMessage)
{
    QStringList texts;
    args.forEachInput([&texts](QStringView name, const QString& text) {
        texts.append(nonNull(text));
        if (texts.last().toUtf8().size() > kMaxMailFieldBytes)
            throw BusinessError(QStringLiteral("%1 alanı çok uzun (en çok 64 KiB)").arg(name));
    });

    const std::optional<store::MachineUser> user = ctx.store.machineUser(texts[0]);
    const QString distributor = ctx.store.setting(QStringLiteral("distributor_mail"));
    // A request goes to the distributor; a mail goes to the sender's representative when there is one.
    const QString recipient =
        nonNull(withMessage && user && !user->repMail.isEmpty() ? user->repMail : distributor);

    store::OutgoingMail mail;
    mail.method = withMessage ? QStringLiteral("MailGonserCariNormal") : QStringLiteral("MailGonserCari");
    mail.machineId = texts[0];
    if (user)
        mail.userId = user->userId;
    mail.recipient = recipient;
    mail.texts = texts.mid(1, 15);
    if (withMessage) {
        // The mail forms send the sender's login password along; a mail to the representative has no
        // use for it, so it is neither kept nor sent. A request carries the password it asks for.
        mail.texts[store::kMailPasswordText].clear();
        mail.message = texts[16];
    }
    mail.date = nowText();
    ctx.store.transaction([&] { ctx.store.addOutgoingMail(mail); });
    reply.result(wire::int32(1));
}

} // namespace

void registerLoginMethods(Dispatcher& dispatcher)
{
    dispatcher.add(buyukGetir);
    dispatcher.add(girisYap);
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
