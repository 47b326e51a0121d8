/*
 * Runs the update window's one-shot download. Once the shown window is active, it deletes any old
 * local installer and fetches the installer with browser-like headers and no cookies. Only after
 * that does it fetch the detached signature from the same folder. Each reply must pass takeBody,
 * which accepts only a whole 200 response without content encoding. The installer bytes wait in
 * m_installer until the signature verifies; only then are they written to disk through QSaveFile
 * and started silently. m_reply names the single reply in flight, so the two requests never
 * overlap. Every failure after the start ends the program, except a failed write, which only shows
 * a message.
 */
#include "app/features/login/tdosyaindir.h"

#include "app/core/clientconfig.h"
#include "app/features/login/updatesignature.h"
#include "app/kit/utils.h"
#include "platform/processend.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace velun {
namespace {

const QString kInstallerFile = QStringLiteral("VelunSetup.exe");

// What the download host sees: the headers of a common browser.
constexpr char kAccept[] =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8";
constexpr char kAcceptEncoding[] = "gzip, deflate";
constexpr char kAcceptLanguage[] = "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4";
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/60.0.3112.32 Safari/537.36";

// Cookies are not kept, not even between a redirect and its target.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Both overrides make the jar hold nothing: no cookie is offered to any request, and every
    // cookie a response sets is dropped.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QString localDataFolder()
{
#ifdef Q_OS_WIN
    // The backslashes of the environment value become slashes, so the '/' join in
    // LocalInstallerPath gives one consistent separator.
    return QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

QString megabytes(const QLocale& locale, qint64 bytes)
{
    // Bytes to mebibytes with two decimals in the given locale: 1572864 bytes gives 1.50, written
    // with the locale's decimal sign.
    return locale.toString(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2);
}

} // namespace

Tdosyaindir::Tdosyaindir(QWidget* owner, int serverVersion) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setWindowFlag(Qt::Tool);
    setFixedSize(543, 309);

    auto* layout = new QVBoxLayout(this);
    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(27);
    sLabel1->setFont(big);
    sLabel1->setWordWrap(true);
    sLabel1->setAlignment(Qt::AlignCenter);
    layout->addWidget(sLabel1, 1);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bilgi = new QLabel(bottom);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(13);
    small.setBold(true);
    bilgi->setFont(small);
    ProgressBar1 = new QProgressBar(bottom);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    bottomLayout->addWidget(bilgi);
    bottomLayout->addWidget(ProgressBar1);
    layout->addWidget(bottom);

    // The heading shows the server's version first and then this client's, e.g. "Version: 42-41".
    sLabel1->setText(QStringLiteral("VELUN B2B Programı Programının\nYeni versiyonu indirilecektir\n"
                                    "Lütfen Bekleyiniz...!\nVersion: %1-%2")
                         .arg(serverVersion)
                         .arg(config::kClientVersion));
    // The jar is parented to m_net, so the manager owns it and it is deleted with the window.
    m_net.setCookieJar(new NoCookies(&m_net));
    basladi = false;
}

Tdosyaindir::~Tdosyaindir()
{
    // A reply still in flight is disconnected and aborted before the window goes, so none of its
    // signals reach a dialog being destroyed.
    stopDownload();
}

QUrl Tdosyaindir::DownloadAddress()
{
    return QUrl(QStringLiteral("http://") + config::downloadHost() + QStringLiteral("/exe/") +
                kInstallerFile);
}

QUrl Tdosyaindir::SignatureAddress()
{
    return QUrl(QStringLiteral("http://") + config::downloadHost() + QStringLiteral("/exe/") +
                kInstallerFile + QStringLiteral(".sig"));
}

QString Tdosyaindir::LocalInstallerPath()
{
    return localDataFolder() + u'/' + kInstallerFile;
}

QString Tdosyaindir::ProgressText(qint64 received, qint64 total)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 5242880 of 10485760 bytes, the text reads "Bilgi: %50.00  İndirilen: 5.00/10.00 Mb".
    // Group separators are left out, so 1024 MB shows as 1024.00. The only caller here passes a
    // total above zero.
    const double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
    return QStringLiteral("Bilgi: %") + locale.toString(percent, 'f', 2) + QStringLiteral("  İndirilen: ") +
           megabytes(locale, received) + u'/' + megabytes(locale, total) + QStringLiteral(" Mb");
}

QPair<QString, QStringList> Tdosyaindir::InstallerCommand(const QString& path)
{
#ifdef Q_OS_WIN
    // On Windows the installer itself is the program, given its path in backslash form with
    // /silent as its only argument.
    return {QDir::toNativeSeparators(path), {QStringLiteral("/silent")}};
#else
    // On Linux the installer is the self-extracting shell installer; its --silent is /silent.
    return {QStringLiteral("/bin/sh"), {path, QStringLiteral("--silent")}};
#endif
}

void Tdosyaindir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is on the screen before the download begins.
    QTimer::singleShot(0, this, &Tdosyaindir::FormActivate);
}

void Tdosyaindir::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Showing and activation can both queue FormActivate, and activation can repeat; the basladi
    // check there lets only the first call start the download.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &Tdosyaindir::FormActivate);
}

void Tdosyaindir::FormActivate()
{
    // A call that arrives after the window was hidden does nothing, and so does any call after the
    // first.
    if (basladi || !isVisible())
        return;
    // basladi is set before any other work, so a second queued call returns at the check above.
    basladi = true;
    // From here on, reject() ignores Escape and the close box.
    m_running = true;
    const QString path = LocalInstallerPath();
    // An installer left by an earlier run is removed first, so a failed download leaves nothing at
    // the path this window would start.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    // Only the installer request reports progress; the signature request gets no downloadProgress
    // connection.
    m_reply = get(DownloadAddress());
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Tdosyaindir::NetHTTPClient1ReceiveData);
    connect(m_reply, &QNetworkReply::finished, this, &Tdosyaindir::installerArrived);
}

QNetworkReply* Tdosyaindir::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", kAccept);
    // This header is set by hand, so Qt does not unpack a compressed body. That is why takeBody
    // refuses any Content-Encoding other than identity.
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    request.setRawHeader("Accept-Language", kAcceptLanguage);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    // Redirects are followed only when they keep the scheme's safety, so https is never downgraded
    // to http. The cache is neither read nor written.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // No byte for this long, from the request on (connecting included), ends the download.
    request.setTransferTimeout(timeoutMs);
    return m_net.get(request);
}

void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 received, qint64 total)
{
    // Without an announced length there is no progress to show (the last report names the bytes
    // received as the total).
    if (total <= 0 || !m_reply || !m_reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return;
    bilgi->setText(ProgressText(received, total));
    // The bar counts in kilobytes when the bytes would not fit its range.
    const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
    ProgressBar1->setMaximum(static_cast<int>(total >> shift));
    // min keeps the value within the maximum should more arrive than was announced.
    ProgressBar1->setValue(static_cast<int>(std::min(received, total) >> shift));
}

bool Tdosyaindir::takeBody(QNetworkReply* reply, QByteArray& body, QString& error)
{
    if (reply->error() != QNetworkReply::NoError) {
        // A transfer time-out ends the reply with OperationCanceledError, so that code is reported
        // as a time-out with timeoutMs and the URL.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            error = QStringLiteral("Zaman aşımı: %1 ms içinde yanıt gelmedi (%2)")
                        .arg(timeoutMs)
                        .arg(reply->url().toString());
        else
            error = reply->errorString();
        return false;
    }
    // Redirects are already followed at this point, so any other status fails, 204 and 206
    // included. A reply without a status reads as 0 and fails too.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        error = QStringLiteral("Sunucu yanıtı %1 %2 (%3)")
                    .arg(status)
                    .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                         reply->url().toString());
        return false;
    }
    // The body must be the file itself: a compressed body would have to be unpacked first.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        error = QStringLiteral("Desteklenmeyen içerik kodlaması: %1").arg(QString::fromLatin1(encoding));
        return false;
    }
    body = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // When a Content-Length was sent, a body shorter or longer than announced fails even though
    // the reply reported no error.
    if (announced.isValid() && announced.toLongLong() != body.size()) {
        error = QStringLiteral("Eksik indirme: %1 / %2 bayt (%3)")
                    .arg(body.size())
                    .arg(announced.toLongLong())
                    .arg(reply->url().toString());
        return false;
    }
    // An empty 200 body is refused as well, including one that announced a length of 0.
    if (body.isEmpty()) {
        error = QStringLiteral("Boş yanıt (%1)").arg(reply->url().toString());
        return false;
    }
    return true;
}

void Tdosyaindir::installerArrived()
{
    // m_reply is cleared before the next request, so it only ever names the request in flight.
    // deleteLater keeps this reply valid for takeBody below.
    QNetworkReply* reply = m_reply;
    // Does nothing without a current reply or while stopDownload is tearing one down.
    if (!reply || m_stopping)
        return;
    reply->deleteLater();
    m_reply = nullptr;
    QString error;
    // On success m_installer holds the whole installer in memory, and nothing is on disk yet.
    if (!takeBody(reply, m_installer, error))
        return NetHTTPClient1RequestError(error);
    // The signature is requested only after the installer arrived whole, through the same m_reply
    // slot.
    m_reply = get(SignatureAddress());
    connect(m_reply, &QNetworkReply::finished, this, &Tdosyaindir::signatureArrived);
}

void Tdosyaindir::signatureArrived()
{
    QNetworkReply* reply = m_reply;
    if (!reply || m_stopping)
        return;
    reply->deleteLater();
    m_reply = nullptr;
    QByteArray signature;
    QString error;
    if (!takeBody(reply, signature, error))
        return NetHTTPClient1RequestError(error);
    // The check runs on the bytes in memory, so a signature that does not hold leaves no file
    // behind.
    if (!VerifyInstallerSignature(m_installer, signature))
        return NetHTTPClient1RequestError(
            QStringLiteral("Kurulum dosyasının imzası doğrulanamadı (%1)").arg(DownloadAddress().toString()));

    const QString path = LocalInstallerPath();
    // The folder is created if missing. QSaveFile writes to a temporary file and replaces path
    // only on commit(), so a failed write leaves no partial installer.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // A short write counts as a failure like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_installer) != m_installer.size() || !file.commit()) {
        // Not a failure of the download: reported like any other error; the window stays and may be closed.
        m_running = false;
        ShowMessageDialog(QStringLiteral("%1: %2").arg(path, file.errorString()), TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        return;
    }
    // The in-memory copy is dropped once the file holds it.
    m_installer.clear();
    const auto [program, arguments] = InstallerCommand(path);
    if (!StartProgram(program, arguments))
        return NetHTTPClient1RequestError(QStringLiteral("Kurulum programı başlatılamadı: %1").arg(path));
    // On success the program ends right after the installer starts.
    endProgram();
}

void Tdosyaindir::NetHTTPClient1RequestError(const QString& error)
{
    // Clears the buffered installer and m_running before the error box, then ends the program just
    // as a success does.
    m_running = false;
    m_installer.clear();
    ShowStandardError(QStringLiteral("Hata Oluştu !\nHata: ") + error);
    endProgram();
}

void Tdosyaindir::endProgram()
{
    m_running = false;
    platform::EndProcess(0);
    // Only a test's hook comes back here: the window closes as if the program had ended.
    done(QDialog::Rejected);
}

void Tdosyaindir::stopDownload()
{
    if (!m_reply)
        return;
    // m_reply is cleared and the reply disconnected before abort(), so neither completion handler
    // can take the aborted reply as a result. deleteLater frees it once control is back in the
    // event loop.
    m_stopping = true;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_stopping = false;
}

void Tdosyaindir::done(int result)
{
    // Every programmatic close stops the download first, and unlike reject it closes even while
    // m_running is set.
    stopDownload();
    m_running = false;
    QDialog::done(result);
}

void Tdosyaindir::reject()
{
    // After a failed write m_running is false, so from then on the window can be closed by the
    // user.
    if (m_running)
        return;
    QDialog::reject();
}

} // namespace velun
