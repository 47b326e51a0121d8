#pragma once
// The update window: opened by the login when the server names another client version. As soon as it
// is shown it downloads the installer and its detached signature from the download host, writes the
// installer only when both came whole and the signature holds, starts it silently and ends the program.
// Any failure shows the error box and ends the program too.

#include <QDialog>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QLabel;
class QNetworkReply;
class QProgressBar;

namespace velun {

class Tdosyaindir : public QDialog
{
    Q_OBJECT
public:
    // Yeni: serverVersion is the version the server named.
    Tdosyaindir(QWidget* owner, int serverVersion);
    ~Tdosyaindir() override;

    QLabel* sLabel1 = nullptr;
    QLabel* bilgi = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // The download has started (it runs once, however often the window is activated).
    bool basladi = false;
    // Time-out for connecting and for each wait on the response, in milliseconds.
    int timeoutMs = 60000;

    // "http://" + the download host + "/exe/VelunSetup.exe", and its signature beside it (+ ".sig").
    static QUrl DownloadAddress();
    static QUrl SignatureAddress();
    // Where the installer is written: the local application-data folder + "/VelunSetup.exe".
    static QString LocalInstallerPath();
    // The status text for received of total bytes, numbers in the user's locale.
    static QString ProgressText(qint64 received, qint64 total);
    // The program and arguments that start the installer at path silently.
    static QPair<QString, QStringList> InstallerCommand(const QString& path);

    // Programmatic ends (accept, reject, done) stop a running download.
    void done(int result) override;
    // The user cannot close the window while the download runs (Escape, the close box).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void FormActivate();
    void NetHTTPClient1ReceiveData(qint64 received, qint64 total);
    void NetHTTPClient1RequestError(const QString& error);

private:
    QNetworkReply* get(const QUrl& url);
    void installerArrived();
    void signatureArrived();
    // The body of a whole 200 response with the announced length, or the reason it is not one.
    bool takeBody(QNetworkReply* reply, QByteArray& body, QString& error);
    void stopDownload();
    void endProgram();

    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_installer;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace velun
