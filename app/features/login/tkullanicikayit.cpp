/*
 * Builds the request form a user sends to the distributor. Yeni makes the new B2B user request of
 * an unregistered machine. Ac makes the password change request, filled in from the login record
 * and from the customer record kept for this machine. The window works on its own clone of the
 * given connection. Each server call closes the clone, reconnects it with ConnectWithRetry and
 * keeps a CloseOnExit guard on it for the call. Sending checks the required edits in order, then
 * passes every edit and the machine id to MailGonserCari. A failed call shows its error in a box
 * and leaves the window open.
 */
#include "app/features/login/tkullanicikayit.h"

#include "app/kit/utils.h"
#include "app/kit/velunstyle.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "platform/identity.h"
#include "protocol/errors.h"
#include "protocol/mobilstokunit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velun {
namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

// An error of a server call, shown as the application shows errors nobody catches; the window stays.
void showCallError(const std::exception& e)
{
    // A VelunError shows its own message; any other exception shows what() read as UTF-8.
    const auto* velun = dynamic_cast<const VelunError*>(&e);
    ShowMessageDialog(velun ? velun->message() : QString::fromUtf8(e.what()), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

} // namespace

Tkullanicikayit::Tkullanicikayit(QWidget* owner, ServerConnection& c, const TSonucBilgisi& b) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tkullanicikayit"));
    setFont(VelunFont(13, true));
    // Later calls use this clone, not c, and the record is copied into Bilgim, so neither argument
    // is read again after construction.
    con = c.clone();
    Bilgim.Kopyala(b);
    _idsi = MachineId();

    auto* column = new QVBoxLayout(this);
    lblid = new QLabel(QStringLiteral("Bilgisayar ID: ") + _idsi, this);
    lblid->setObjectName(QStringLiteral("lblid"));
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(lblid);

    auto* grid = new QGridLayout;
    // Columns 1 and 2 share the spare width; a single edit spans both.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    int row = 0;
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Each call fills one row: the caption is right-aligned in column 0 and set as buddy of the
    // first edit. One edit spans columns 1 and 2, two edits take one each. row grows with each
    // call, so the call order is the order on screen.
    const auto line = [&](const QString& caption, QLineEdit* first, QLineEdit* second = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(first);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        if (second) {
            grid->addWidget(first, row, 1);
            grid->addWidget(second, row, 2);
        } else {
            grid->addWidget(first, row, 1, 1, 2);
        }
        ++row;
    };
    grid->addWidget(heading(QStringLiteral("Firma Bilgileri"), this), row++, 0, 1, 3);
    firmaadi = edit("firmaadi");
    adres1 = edit("adres1");
    adres2 = edit("adres2");
    ilce = edit("ilce");
    sehir = edit("sehir");
    telefon = edit("telefon");
    fax = edit("fax");
    vd = edit("vd");
    vn = edit("vn");
    line(QStringLiteral("Firma Adı:"), firmaadi);
    line(QStringLiteral("Adres:"), adres1);
    line(QStringLiteral("Adres2:"), adres2);
    line(QStringLiteral("İlçe/Şehir:"), ilce, sehir);
    line(QStringLiteral("Telefon/Fax:"), telefon, fax);
    line(QStringLiteral("Vergi Dairesi / No:"), vd, vn);
    grid->addWidget(heading(QStringLiteral("Kullanıcı Bilgileri"), this), row++, 0, 1, 3);
    kullaniciadi = edit("kullaniciadi");
    sifre = edit("sifre"); // shown in clear: the distributor sets exactly what is read here
    mail = edit("mail");
    kargoambar = edit("kargoambar");
    yetkili = edit("yetkili");
    line(QStringLiteral("Kullanıcı Adı:"), kullaniciadi);
    line(QStringLiteral("Şifre:"), sifre);
    line(QStringLiteral("Mail:"), mail);
    line(QStringLiteral("Kargo Ambar:"), kargoambar);
    line(QStringLiteral("Yetkili:"), yetkili);
    column->addLayout(grid);
    column->addStretch(1);

    // Button2 is connected to sending and Button1 to closing; the connects below need SendCloseBar
    // to have set both.
    column->addLayout(SendCloseBar(this, Button2, Button1));
    connect(Button2, &QPushButton::clicked, this, &Tkullanicikayit::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &Tkullanicikayit::Button1Click);

    resize(705, 514);
}

Tkullanicikayit::~Tkullanicikayit() = default;

std::unique_ptr<Tkullanicikayit> Tkullanicikayit::Yeni(QWidget* AOwner, ServerConnection& _c,
                                                       const TSonucBilgisi& _b)
{
    std::unique_ptr<Tkullanicikayit> window(new Tkullanicikayit(AOwner, _c, _b));
    window->setWindowTitle(QStringLiteral("B2B İstek Formu"));
    // Yeni leaves every edit empty.
    window->durum = TIstek::tyeni;
    return window;
}

std::unique_ptr<Tkullanicikayit> Tkullanicikayit::Ac(QWidget* AOwner, ServerConnection& _c,
                                                     const TSonucBilgisi& _b)
{
    std::unique_ptr<Tkullanicikayit> window(new Tkullanicikayit(AOwner, _c, _b));
    // Ac fills user name and company from the copied record, then loads the address details before
    // the window is shown; a failed load leaves those edits empty.
    window->kullaniciadi->setText(window->Bilgim.ADI());
    window->firmaadi->setText(window->Bilgim.CariAdi());
    window->loadCustomerDetails();
    window->setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
    window->durum = TIstek::teski;
    return window;
}

void Tkullanicikayit::loadCustomerDetails()
{
    // Each call closes the clone before ConnectWithRetry, so it always reconnects, even when an
    // earlier call left it open.
    con->close();
    if (!ConnectWithRetry(*con, 1))
        return; // the routine has shown its message; the edits stay as they are
    CloseOnExit closer(*con);
    try {
        TServerMethods1Client proxy(con->dbxConnection());
        // No record for the machine: the address edits stay empty for the user to fill.
        const std::optional<TMobilCariBilgisi> cari = proxy.MobilCariBilgisiGetir(0, MachineId());
        if (!cari)
            return;
        adres1->setText(cari->ADRES1());
        adres2->setText(cari->ADRES2());
        ilce->setText(cari->ILCE());
        sehir->setText(cari->SEHIR());
        telefon->setText(cari->TEL1());
        fax->setText(cari->FAX1());
        vd->setText(cari->VERGIDAIRESI());
        vn->setText(cari->VERGINO());
    } catch (const std::exception& e) {
        showCallError(e);
    }
}

QString Tkullanicikayit::requestTitle() const
{
    // Any durum other than tyeni, such as teski from Ac, gets the password change title.
    return durum == TIstek::tyeni ? QStringLiteral("B2B Yeni Kullanıcı İstek")
                                  : QStringLiteral("Şifre Değiştirme İsteği");
}

void Tkullanicikayit::Button2Click()
{
    // Checked in this order, so the message names the first blank field. Adres2, fax, both tax
    // fields and kargoambar may stay blank.
    const std::pair<QLineEdit*, QString> required[] = {
        {firmaadi, QStringLiteral("Firma Adı boş olamaz !")},
        {adres1, QStringLiteral("Adres boş olamaz !")},
        {ilce, QStringLiteral("İlçe Adı boş olamaz !")},
        {sehir, QStringLiteral("Şehir Adı boş olamaz !")},
        {telefon, QStringLiteral("Telefon  boş olamaz !")},
        {yetkili, QStringLiteral("Yetkili  boş olamaz !")},
        {kullaniciadi, QStringLiteral("Kullanıcı  boş olamaz !")},
        {sifre, QStringLiteral("Şifre  boş olamaz !")},
        {mail, QStringLiteral("Mail  boş olamaz !")},
    };
    for (const auto& [field, message] : required) {
        // Spaces alone count as blank; the field is selected and focused before the box, so the
        // user lands on it.
        if (field->text().trimmed().isEmpty()) {
            field->selectAll();
            field->setFocus();
            ShowMessageDialog(message, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
            return;
        }
    }

    con->close();
    if (!ConnectWithRetry(*con, 1))
        return; // the routine has shown its message
    try {
        CloseOnExit closer(*con);
        TServerMethods1Client proxy(con->dbxConnection());
        proxy.MailGonserCari(_idsi, requestTitle(), firmaadi->text(), adres1->text(), adres2->text(),
                             ilce->text(), sehir->text(), telefon->text(), fax->text(), vd->text(),
                             vn->text(), yetkili->text(), kullaniciadi->text(), sifre->text(), mail->text(),
                             kargoambar->text());
    } catch (const std::exception& e) {
        // A failed send shows the error and skips the confirmation.
        showCallError(e);
        return;
    }
    // A successful send only shows the confirmation; the window stays open until Button1 closes
    // it.
    ShowMessageDialog(kIstekGonderildi, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

void Tkullanicikayit::Button1Click()
{
    // Closing rejects the dialog; on the login's Yeni path the program ends once exec returns.
    reject();
}

} // namespace velun
