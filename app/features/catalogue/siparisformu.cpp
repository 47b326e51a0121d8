/*
 * Builds the order form under the basket and sends the order. The constructor lays out the
 * delivery and cargo-kind radio groups, the cargo firm combo with its warning label, and the
 * message box. LoadDeliveryAndCargo fills both radio groups from the server. Choosing a cargo kind
 * refills the host's "kargo" dataset and the combo, and picking a firm shows that firm's warning.
 * Button1Click checks the basket and every choice, asks for confirmation, saves with SiparisKaydet
 * and reloads the basket on success; the radio buttons' ids are the server's ids, and those ids go
 * into the saved order.
 */
#include "app/features/catalogue/siparisformu.h"

#include "app/features/catalogue/tonaysip.h"
#include "app/features/catalogue/tsepet.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velun {
namespace {


// A warning with a single OK button.
void warn(const QString& text)
{
    ShowMessageDialog(text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

} // namespace

// The form's QObject parent is the basket, while its widgets belong to the panel.
TSiparisFormu::TSiparisFormu(FeatureHost& host, TSepet& sepet, QWidget* panel, QPushButton* gonder)
    : QObject(&sepet), Button1(gonder), m_host(host), m_sepet(sepet)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    teslimbox = new QGroupBox(QStringLiteral("Teslim Durumu"), panel);
    // At least the designed widths, wider when the server's names need it: an option is never cut.
    teslimbox->setMinimumWidth(135);
    teslimbox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    new QVBoxLayout(teslimbox);
    // The button group belongs to this object rather than to the box, and stays exclusive as Qt's
    // default.
    teslimSecenekleri = new QButtonGroup(this);
    boxkargo = new QGroupBox(QStringLiteral("Kargo Türleri"), panel);
    boxkargo->setMinimumWidth(208);
    boxkargo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    new QVBoxLayout(boxkargo);
    kargoTurleri = new QButtonGroup(this);
    auto* kargo = new QGroupBox(QStringLiteral("Kargo"), panel);
    auto* kargoColumn = new QVBoxLayout(kargo);
    kargocombo = new QComboBox(kargo);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    kargocombo->setEditable(false);
    uyarikargo = new QLabel(kargo);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    // A fixed size makes a long firm warning wrap instead of widening the row.
    uyarikargo->setFixedSize(210, 59);
    uyarikargo->setWordWrap(true);
    kargoColumn->addWidget(kargocombo);
    kargoColumn->addWidget(uyarikargo);
    auto* mesaj = new QGroupBox(QStringLiteral("Mesaj"), panel);
    auto* mesajColumn = new QVBoxLayout(mesaj);
    aciklamagir = new QPlainTextEdit(mesaj);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    QFont f = aciklamagir->font();
    f.setPixelSize(11);
    f.setBold(true);
    aciklamagir->setFont(f);
    QPalette p = aciklamagir->palette();
    p.setColor(QPalette::Base, QColor(0xF6, 0xF9, 0xFB));
    aciklamagir->setPalette(p);
    mesajColumn->addWidget(aciklamagir);
    row->addWidget(teslimbox);
    row->addWidget(boxkargo);
    row->addWidget(kargo);
    // Only the message group stretches; the other groups keep their minimum widths.
    row->addWidget(mesaj, 1);

    // idClicked and activated fire only on user action, so the setCurrentIndex call in
    // boxkargoClick does not trigger kargocomboChange.
    connect(kargoTurleri, &QButtonGroup::idClicked, this, [this](int) { boxkargoClick(); });
    connect(kargocombo, &QComboBox::activated, this, [this](int) { kargocomboChange(); });
    connect(Button1, &QPushButton::clicked, this, &TSiparisFormu::Button1Click);
}

// Each button is removed from the group and deleted, which also takes it out of the box's layout;
// the box itself is not needed.
void TSiparisFormu::clearGroup(QGroupBox* box, QButtonGroup* group)
{
    for (QAbstractButton* b : group->buttons()) {
        group->removeButton(b);
        delete b;
    }
    Q_UNUSED(box);
}

void TSiparisFormu::LoadDeliveryAndCargo()
{
    // The lists are read over a clone of the main connection, with one connect attempt. A failure
    // returns silently and leaves both groups as they were.
    std::unique_ptr<ServerConnection> clone = m_host.bagc.clone();
    if (!ConnectWithRetry(*clone, 1))
        return;
    CloseOnExit closer(*clone);
    auto fill = [](QGroupBox* box, QButtonGroup* group, TableReader reader) {
        // Column 0 becomes the button id and column 1 its caption.
        while (reader.next()) {
            auto* b = new QRadioButton(reader.value(1).toString(), box);
            // A lighter face keeps the groups near their designed widths; they grow for longer names.
            QFont f = b->font();
            f.setBold(false);
            f.setPixelSize(12);
            b->setFont(f);
            b->setToolTip(b->text());
            group->addButton(b, reader.value(0).toInt());
            box->layout()->addWidget(b);
        }
    };
    {
        // Each server call gets its own proxy; this first one lives only inside this block.
        TServerMethods1Client proxy(clone->dbxConnection());
        TableReader teslim = proxy.TeslimVer();
        clearGroup(teslimbox, teslimSecenekleri);
        fill(teslimbox, teslimSecenekleri, std::move(teslim));
        const QList<QAbstractButton*> options = teslimSecenekleri->buttons();
        // The second delivery option is preselected when there are two or more, the only one when
        // there is one, and none when the list is empty.
        if (options.size() >= 2)
            options[1]->setChecked(true);
        else if (options.size() == 1)
            options[0]->setChecked(true);
    }
    TServerMethods1Client proxy(clone->dbxConnection());
    TableReader kinds = proxy.KargoVer();
    clearGroup(boxkargo, kargoTurleri);
    fill(boxkargo, kargoTurleri, std::move(kinds)); // no kind is preselected
}

void TSiparisFormu::boxkargoClick()
{
    uyarikargo->clear();
    const int kind = kargoTurleri->checkedId();
    // Nothing is checked, so nothing is loaded; the warning has already been cleared.
    if (kind == -1 && !kargoTurleri->checkedButton())
        return;
    // Uses the main connection, not a clone. A failed connect leaves the combo and the "kargo"
    // dataset unchanged.
    if (!ConnectWithRetry(m_host.bagc, 1))
        return;
    {
        CloseOnExit closer(m_host.bagc);
        TServerMethods1Client proxy(m_host.bagc.dbxConnection());
        TableReader firms = proxy.KargolarVer(kind);
        // Replaces the host's "kargo" dataset, which kargocomboChange and Button1Click read back
        // by firm name.
        CopyReaderToDataset(firms, m_host.dataset(u"kargo"));
    }
    kargocombo->clear();
    const int adi = m_host.dataset(u"kargo").columnIndex(u"ADI");
    for (int r = 0; adi >= 0 && r < m_host.dataset(u"kargo").rowCount(); ++r)
        kargocombo->addItem(m_host.dataset(u"kargo").displayText(r, adi));
    if (kargocombo->count() > 0)
        kargocombo->setCurrentIndex(0); // not a user change: the warning stays empty
}

void TSiparisFormu::kargocomboChange()
{
    uyarikargo->clear();
    const MemDataset& kargo = m_host.dataset(u"kargo");
    const int adi = kargo.columnIndex(u"ADI");
    const int uyari = kargo.columnIndex(u"UYARI");
    // The firm is found by its shown name and the first match wins; no match leaves the warning
    // empty.
    for (int r = 0; adi >= 0 && r < kargo.rowCount(); ++r)
        if (kargo.displayText(r, adi) == kargocombo->currentText()) {
            uyarikargo->setText(uyari >= 0 ? kargo.value(r, uyari).toString() : QString());
            return;
        }
}

void TSiparisFormu::Button1Click()
{
    // The checks run in order, and the first one that fails warns and stops the send.
    if (!AnyRowSelected(m_host.dataset(u"sepet")))
        return warn(QStringLiteral("Gönderilecek Parça Yok "));
    QAbstractButton* teslim = teslimSecenekleri->checkedButton();
    if (!teslim)
        return warn(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"));
    QAbstractButton* kind = kargoTurleri->checkedButton();
    if (!kind)
        return warn(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
    if (kargocombo->currentIndex() < 0 || kargocombo->currentText().isEmpty()) {
        warn(QStringLiteral("Lütfen Kargo  Seçiniz !"));
        kargocombo->setFocus();
        return;
    }
    // Turns the chosen name back into its SIRANO. Duplicate names take the first row, and a name
    // that is not found sends 0.
    int firm = 0;
    const MemDataset& kargo = m_host.dataset(u"kargo");
    const int adi = kargo.columnIndex(u"ADI");
    const int sira = kargo.columnIndex(u"SIRANO");
    for (int r = 0; adi >= 0 && r < kargo.rowCount(); ++r)
        if (kargo.displayText(r, adi) == kargocombo->currentText()) {
            firm = sira >= 0 ? kargo.value(r, sira).toInt() : 0;
            break;
        }
    const int teslimId = teslimSecenekleri->id(teslim);
    const int kindId = kargoTurleri->id(kind);

    TONAYSIP onay(m_host.window());
    const TSonucBilgisi& b = m_host.sbilgi;
    // The summary shows the basket's total label as the amount, and Label3 repeats the basket's
    // balance warning.
    onay.Label2->setText(QStringList{QStringLiteral("Kullanıcı: ") + b.ADI(), QStringLiteral("Cari     : ") + b.CariAdi(),
                                     QStringLiteral("Teslim   : ") + teslim->text(),
                                     QStringLiteral("Kargo    : ") + kind->text(),
                                     QStringLiteral("Tutar    : ") + m_sepet.geneltoplaml->text(),
                                     QStringLiteral("Kargo    : ") + kargocombo->currentText(),
                                     QStringLiteral("Açıklama : ") + aciklamagir->toPlainText()}
                             .join(u'\n'));
    onay.Label3->setText(m_sepet.lbluyarbakiye->text());
    if (onay.exec() != QDialog::Accepted)
        return;

    // The order is saved from one copy of the login record, which also supplies CARINO and Sirano.
    const TSonucBilgisi copy = m_host.sbilgi;
    bool saved = false;
    // A failed connect counts as not saved and shows the error message.
    if (ConnectWithRetry(m_host.bagc, 1)) {
        CloseOnExit closer(m_host.bagc);
        TServerMethods1Client proxy(m_host.bagc.dbxConnection());
        saved = proxy.SiparisKaydet(copy, copy.CARINO(), teslimId, kindId, aciklamagir->toPlainText(), copy.Sirano(), firm);
    }
    if (saved) {
        ShowMessageDialog(QStringLiteral("Siparişiniz Gönderildi !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
        // After a successful send only the basket and the message are reset; the delivery, cargo
        // and firm choices stay selected.
        m_sepet.ReloadBasket();
        aciklamagir->clear();
    } else {
        ShowMessageDialog(QStringLiteral("Sipariş Göndermede Hata"), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
    }
}

} // namespace velun
