/*
 * Builds the mail window and sends its subject and message through a background task. Button2Click
 * checks both fields and flattens the message into one comma-separated line with TextLines and
 * CommaText. It then sets m_sending, disables Button2 and hands RunTask a worker lambda and a
 * completion lambda; the two share only the connection clone and a heap SendOutcome. The
 * completion shows the result and clears m_sending. While m_sending is set, closeEvent, reject and
 * Button1Click keep the window open.
 */
#include "app/features/account/tmailform.h"

#include "app/kit/utils.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "platform/identity.h"
#include "protocol/mobilstokunit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velun {
namespace {

// Returns true at the first character that is a blank or control character (at or below U+0020), a
// comma, a double quote, DEL or in U+0080..U+009F. An empty line returns false and stays bare.
bool needsQuotes(const QString& line)
{
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u <= u' ' || u == u',' || u == u'"' || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            return true;
    }
    return false;
}

// The worker writes its result here. It starts as Failed, so a worker that throws before its last
// statement reports failure.
enum class SendOutcome
{
    Sent,
    NoConnection,
    Failed
};

} // namespace

// Example: {"Merhaba", "iki kelime", "a\"b"} gives Merhaba,"iki kelime","a""b". An empty line
// leaves an empty item ({"a","","b"} gives a,,b), and an empty list gives an empty string.
QString CommaText(const QStringList& lines)
{
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString& line : lines) {
        if (needsQuotes(line))
            parts << u'"' + QString(line).replace(u"\""_qs, u"\"\""_qs) + u'"';
        else
            parts << line;
    }
    return parts.join(u',');
}

// CRLF is turned into LF first, so no '\r' is left to force a line into quotes. Only one final
// break is dropped: "a\r\nb\r\n" gives {"a","b"}, but "a\n\n" gives {"a",""}. Empty text gives no
// lines at all, not one empty line.
QStringList TextLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString body = text;
    body.replace(u"\r\n"_qs, u"\n"_qs);
    if (body.endsWith(u'\n'))
        body.chop(1);
    return body.split(u'\n');
}

Tmailform::Tmailform(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tmailform"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    auto* column = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* baslikLabel = new QLabel(QStringLiteral("Konu:"), this);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setFixedWidth(560);
    baslikLabel->setBuddy(baslik);
    auto* konuLabel = new QLabel(QStringLiteral("Mail:"), this);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    konu->setFixedSize(560, 324);
    // With no wrapping, the lines TextLines splits are exactly the lines the user typed.
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setTabChangesFocus(true);
    konuLabel->setBuddy(konu);
    fields->addWidget(baslikLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(baslik, 0, 1);
    fields->addWidget(konuLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    fields->addWidget(konu, 1, 1);
    column->addLayout(fields);

    // The connects below rely on this call to create and set Button2 and Button1.
    column->addLayout(SendCloseBar(this, Button2, Button1));
    connect(Button2, &QPushButton::clicked, this, &Tmailform::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &Tmailform::Button1Click);
    baslik->setFocus();
}

Tmailform::~Tmailform() = default;

std::unique_ptr<Tmailform> Tmailform::Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                         const ServerConnection& connection)
{
    std::unique_ptr<Tmailform> window(new Tmailform(owner));
    // The clone's ownership moves into a shared_ptr, which the worker lambda copies. The
    // connection therefore stays alive while a send runs, even if the window's field drops it.
    window->con = std::shared_ptr<ServerConnection>(connection.clone().release());
    window->Bilgim.Kopyala(bilgi);
    return window;
}

void Tmailform::Button2Click()
{
    if (m_sending)
        return;
    // Only blanks count as empty. The field is selected and focused before the warning is shown.
    if (baslik->text().trimmed().isEmpty()) {
        baslik->selectAll();
        baslik->setFocus();
        ShowMessageDialog(kLutfenBaslik, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        return;
    }
    if (konu->toPlainText().trimmed().isEmpty()) {
        konu->selectAll();
        konu->setFocus();
        ShowMessageDialog(kLutfenKonu, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        return;
    }
    const QString subject = baslik->text();
    const QString message = CommaText(TextLines(konu->toPlainText()));
    // Both flags are set before the task starts. From here until the completion runs, the window
    // cannot be closed and Button1Click does nothing.
    m_sending = true;
    Button2->setEnabled(false);

    // The worker touches no control: it has the texts, the connection and the outcome of its own.
    auto outcome = std::make_shared<SendOutcome>(SendOutcome::Failed);
    RunTask(
        this,
        [connection = con, subject, message, outcome](TaskState&) {
            // A failed connect gets its own outcome, so the completion shows the connection
            // message rather than the mail error.
            if (!ConnectWithRetry(*connection, 0)) {
                *outcome = SendOutcome::NoConnection;
                return;
            }
            CloseOnExit closer(*connection);
            const QString machine = MachineId();
            TMobilCariBilgisi cari;
            {
                // The first proxy lives in its own block and is destroyed before the second is
                // made on the same connection.
                TServerMethods1Client proxy(connection->dbxConnection());
                // The customer this machine is registered for; none: the mail goes with the machine alone.
                if (const std::optional<TMobilCariBilgisi> answer = proxy.MobilCariBilgisiGetir(0, machine))
                    cari = *answer;
            }
            // When no customer came back, every cari field is empty. An exception from this call
            // skips the assignment below, so outcome stays Failed.
            TServerMethods1Client proxy(connection->dbxConnection());
            proxy.MailGonserCariNormal(machine, subject, cari.CARIADI(), cari.ADRES1(), cari.ADRES2(),
                                       cari.ILCE(), cari.SEHIR(), cari.TEL1(), cari.FAX1(),
                                       cari.VERGIDAIRESI(), cari.VERGINO(), cari.YETKILI(),
                                       cari.KULLANICIADI(), cari.SIFRE(), cari.MAIL(), QString(), message);
            *outcome = SendOutcome::Sent;
        },
        [this, outcome](TaskState& state) {
            // NoConnection is checked first. Any task error, or any outcome other than Sent, shows
            // the retry message.
            if (*outcome == SendOutcome::NoConnection)
                ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            else if (state.error || *outcome != SendOutcome::Sent)
                ShowMessageDialog(kMailGondermedeHata, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            else
                ShowMessageDialog(kMailGonderildi, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            // Re-enabled only after the message box returns; sendFinished comes last, after the
            // message.
            Button2->setEnabled(true);
            m_sending = false;
            emit sendFinished();
        });
}

void Tmailform::Button1Click()
{
    // Button2 is disabled exactly while a send runs, so closing is refused then.
    if (!Button2->isEnabled())
        return;
    accept();
}

void Tmailform::closeEvent(QCloseEvent* event)
{
    if (m_sending)
        event->ignore(); // the completion of the send still needs the window
    else
        QDialog::closeEvent(event);
}

void Tmailform::reject()
{
    if (!m_sending)
        QDialog::reject();
}

} // namespace velun
