/*
 * Drives the login. The window fills name, password and the remember box from the settings file.
 * Enter in the name moves to the password, and Enter in the password or the Giriş button starts
 * the login. Two background tasks follow, each worker storing its result in state.payload for its
 * completion lambda: the first reads the configured server host, the second connects a clone of
 * the main connection and calls GirisYap with machine id, name and password. finishLogin then
 * takes fixed decisions in order: update, registration request, wrong user, saving the settings,
 * inactive user, customer selection, accept. m_connecting blocks a second login from the button
 * press until finishLogin or a blank host resets it.
 */
#include "app/features/login/tgirisform.h"

#include "app/core/clientconfig.h"
#include "app/features/login/ayarini.h"
#include "app/features/login/tdosyaindir.h"
#include "app/features/login/tkullanicikayit.h"
#include "app/kit/artwork.h"
#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/uppercaseedit.h"
#include "app/kit/utils.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "platform/identity.h"
#include "platform/processend.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace velun {
namespace {

const QString kConnectMessage = QStringLiteral("Bağlantı Kurulamadı !");
const QString kNoHostMessage = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !");
const QString kWrongUserMessage = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");

// The login task's result, carried from the worker to the completion step.
struct LoginOutcome
{
    // True only when the clone connected and GirisYap returned an answer; an empty answer or any
    // std::exception leaves it false.
    bool success = false;
    TSonucBilgisi answer;
};

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("loginCaption"));
    return l;
}

} // namespace

// The dialog has no parent, so it stays top-level; owner is kept in m_owner instead.
Tgirisform::Tgirisform(QWidget* owner) : QDialog(nullptr), m_owner(owner)
{
    // A window of its own (own taskbar entry) rather than a child of the main window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Giriş"));
    setObjectName(QStringLiteral("girisform"));
    setFixedSize(368, 550);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);

    arkaplan = new QLabel(this);
    arkaplan->setGeometry(0, 0, 368, 550);
    arkaplan->setPixmap(artwork::loginBackground(QSize(368, 550)));
    arkaplan->setScaledContents(true);

    caption(QStringLiteral(" Kullanıcı Adı:"), this)->setGeometry(44, 238, 280, 22);
    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    adi->setGeometry(44, 262, 280, 28);
    ForceUpperCase(adi, UpperCaseRule::AsStored);

    caption(QStringLiteral(" Şifre:"), this)->setGeometry(44, 300, 280, 22);
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setGeometry(44, 324, 280, 28);
    sifre->setEchoMode(QLineEdit::Password);
    ForceUpperCase(sifre, UpperCaseRule::AsStored);

    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    benihatirla->setGeometry(44, 360, 180, 22);
    // Ticked by default; FormCreate sets it from the settings file when one exists.
    benihatirla->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("Giriş"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(44, 392, 130, 34);
    RxGIFAnimator1 = new BusyIndicator(this);
    RxGIFAnimator1->setGeometry(172 + 4, 397, 24, 24);
    RxGIFAnimator1->hide();
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(204, 392, 120, 34);
    // Enter belongs to the edits' own handlers, never to a default button.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    iletisim = new QLabel(this);
    iletisim->setObjectName(QStringLiteral("iletisim"));
    iletisim->setGeometry(24, 446, 320, 96);
    iletisim->setTextFormat(Qt::RichText);
    iletisim->setAlignment(Qt::AlignCenter);
    iletisim->setWordWrap(true);
    iletisim->setText(artwork::contactBlockHtml());

    connect(Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);
    adi->installEventFilter(this);
    sifre->installEventFilter(this);
    setTabOrder(adi, sifre);
    setTabOrder(sifre, benihatirla);
    setTabOrder(benihatirla, Button1);
    setTabOrder(Button1, Button2);

    // Centres the fixed-size window on the primary screen's usable area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Runs after every edit exists, since it writes into them.
    FormCreate();
    adi->setFocus();
}

Tgirisform::~Tgirisform() = default;

void Tgirisform::FormCreate()
{
    // idsi is read once here and sent with the login; the worker reads MachineId() again for the
    // answer record.
    idsi = MachineId();
    const AyarIni ini(AyarIni::defaultPath());
    // Without a settings file the edits stay empty and the box stays ticked.
    if (!ini.exists())
        return;
    const LoginSettings s = ini.read();
    benihatirla->setChecked(s.hatirla);
    // An unticked box leaves both edits empty, even if the file holds a name and password.
    if (s.hatirla) {
        adi->setText(s.isim);
        sifre->setText(s.sifre);
    }
}

bool Tgirisform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad Enter both count. Returning true consumes the key, so the edit
        // never handles it; other keys and objects go on to QDialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == adi)
                return adiKeyDown();
            if (watched == sifre)
                return sifreKeyDown();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Tgirisform::adiKeyDown()
{
    // A name of only spaces counts as empty; the warning leaves the name selected for retyping.
    if (adi->text().trimmed().isEmpty()) {
        PlaySystemSound(SystemSound::Hand);
        ShowStandardWarning(QStringLiteral("Lütfen kullanıcı adını giriniz !"));
        adi->selectAll();
        adi->setFocus();
        return true;
    }
    sifre->selectAll();
    sifre->setFocus();
    return true;
}

bool Tgirisform::sifreKeyDown()
{
    if (sifre->text().trimmed().isEmpty()) {
        PlaySystemSound(SystemSound::Hand);
        ShowStandardWarning(QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        sifre->selectAll();
        sifre->setFocus();
        return true;
    }
    // A non-blank password submits just as the Giriş button does.
    Button1Click();
    return true;
}

void Tgirisform::Button2Click()
{
    // Vazgeç ends the whole process with code 0 instead of rejecting the dialog.
    platform::EndProcess(0);
}

void Tgirisform::Button1Click()
{
    // Enter in the password can call this while a login already runs; this check makes that call
    // do nothing.
    if (m_connecting || !Button1->isEnabled())
        return;
    m_connecting = true;
    Button1->setText(QStringLiteral("Bağlanıyor..."));
    Button1->setEnabled(false);
    RxGIFAnimator1->start();

    // Host step: the distributor's configured server host.
    RunTask(
        this,
        [](TaskState& state) { state.payload = config::serverHost(); },
        [this](TaskState& state) {
            Button1->setText(QStringLiteral("Giriş!"));
            RxGIFAnimator1->stop();
            Devamet(std::any_cast<QString>(state.payload));
        });
}

void Tgirisform::Devamet(const QString& host)
{
    // A blank host ends this attempt before any connection is opened and makes the button usable
    // again.
    if (host.trimmed().isEmpty()) {
        ShowMessageDialog(kNoHostMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        m_connecting = false;
        Button1->setEnabled(true);
        return;
    }
    // bagim and Bilgim must be set by the creator. The host goes into the login record and into
    // the main connection's parameters before the clone is made below.
    Bilgim->setDisip(host);
    bagim->Params.setValue(connparam::HostName, host);

    // The clone is made here, on the thread that owns the main connection, and used by the worker.
    std::shared_ptr<ServerConnection> clone(bagim->clone().release());
    // The worker gets copies of the id and the edits' texts and never reads the widgets.
    const QString machine = idsi;
    const QString name = adi->text();
    const QString password = sifre->text();
    RxGIFAnimator1->start();
    RunTask(
        this,
        [clone, machine, name, password, host](TaskState& state) {
            LoginOutcome outcome;
            // When the clone cannot connect, the outcome simply stays unsuccessful.
            if (ConnectWithRetry(*clone, 0)) {
                try {
                    // The server checks the name and password; its answer says whether the machine is
                    // registered and which version is current, and holds the user only when both match.
                    TServerMethods1Client proxy(clone->dbxConnection());
                    if (std::optional<TSonucBilgisi> answer = proxy.GirisYap(machine, name, password)) {
                        outcome.answer.Kopyala(*answer);
                        outcome.success = true;
                    }
                } catch (const std::exception&) {
                    outcome.success = false;
                }
                // Reached after both a normal return and a caught exception, so the clone is
                // closed whenever it connected.
                clone->close();
            }
            // Only a successful answer is stamped with this machine's name, Windows user, local
            // IP, id and the host used.
            if (outcome.success) {
                outcome.answer.setBilgiSayarAdi(ComputerName());
                outcome.answer.setBilgisayarKullanici(WindowsUserName());
                outcome.answer.setIcip(LocalIpAddress());
                outcome.answer.setBILGISAYARID(MachineId());
                outcome.answer.setDisip(host);
            }
            state.payload = outcome;
        },
        [this](TaskState& state) {
            const auto outcome = std::any_cast<LoginOutcome>(state.payload);
            finishLogin(outcome.success, outcome.answer);
        });
}

void Tgirisform::finishLogin(bool success, const TSonucBilgisi& answer)
{
    RxGIFAnimator1->stop();
    m_connecting = false;
    // Every connection or call failure shows one generic message; the edits keep their text for
    // another try.
    if (!success) {
        ShowMessageDialog(kConnectMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        backToIdle();
        return;
    }
    // The answer is copied into the shared record before any decision, so the update and
    // registration windows work from it.
    Bilgim->Kopyala(answer);

    // A version difference in either direction opens the update window.
    if (Bilgim->Version() != config::kClientVersion) {
        Tdosyaindir update(this, Bilgim->Version());
        update.exec(); // the update ends the process; if it comes back, the decisions go on
    }
    // An unknown machine opens the registration request with the main connection and the record.
    // The program ends however that window is closed.
    if (!Bilgim->Varmi()) {
        std::unique_ptr<Tkullanicikayit> request = Tkullanicikayit::Yeni(this, *bagim, *Bilgim);
        request->exec();
        platform::EndProcess(0);
        return;
    }
    // A refused login holds no user (Sirano 0), whichever of name, password or machine was wrong.
    if (Bilgim->Sirano() == 0 || Bilgim->ADI() != adi->text()) {
        ShowMessageDialog(kWrongUserMessage, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        backToIdle();
        return;
    }
    saveSettings(); // before the activity check: an inactive user's name and password are kept too
    // Only AKTIF equal to 1 lets the login through; the message is the same as for a wrong name or
    // password.
    if (Bilgim->AKTIF() != 1) {
        ShowMessageDialog(kWrongUserMessage, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        backToIdle();
        return;
    }
    // Customer types 1 and 2 must choose a customer. Without a host, or when the selection returns
    // anything but true, the program ends.
    if (Bilgim->MusteriTipi() == 1 || Bilgim->MusteriTipi() == 2) {
        // The customer selection belongs to the account feature; it opens by name over this window.
        const QVariant chosen = host ? host->run(u"Tseccari"_qs, {QVariant::fromValue<QObject*>(this)}) : QVariant();
        if (!chosen.toBool()) {
            platform::EndProcess(0);
            return;
        }
    }
    // Accepted is the only successful result exec() can return from this window.
    accept();
}

void Tgirisform::backToIdle()
{
    // Undoes what Button1Click set, except the caption, and selects the name for retyping.
    m_connecting = false;
    RxGIFAnimator1->stop();
    Button1->setEnabled(true);
    adi->selectAll();
    adi->setFocus();
}

void Tgirisform::saveSettings()
{
    // Name and password are saved whether or not the box is ticked; FormCreate fills them back
    // only when hatirla is true.
    LoginSettings s;
    s.isim = adi->text();
    s.sifre = sifre->text();
    s.hatirla = benihatirla->isChecked();
    // The result of write is not checked, so a failed save does not stop the login.
    AyarIni(AyarIni::defaultPath()).write(s);
}

} // namespace velun
