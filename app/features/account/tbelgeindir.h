#pragma once
// The download window "Dosya İndir": fetches one published document on a connection of its own,
// shows the progress block by block, saves the document whole in the download folder under the name
// the server gives it (made safe) and opens it; after a failure it stays open with the reason until
// "Kapat" is pressed.

#include "protocol/baglantiu.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velun {

class ServerConnection;

inline const QString kBelgeIndirmeHatasi = QStringLiteral("Belge İndirimede Hata");

class Tbelgeindir : public QDialog
{
    Q_OBJECT
public:
    ~Tbelgeindir() override;

    // The window for document sirano with its description; bilgi is copied. The opener sets bag.
    static std::unique_ptr<Tbelgeindir> Yeni(QWidget* AOwner, qint32 sirano, const QString& aciklama,
                                             const TSonucBilgisi& bilgi);

    qint32 _Siranosu = 0;
    TSonucBilgisi s;
    bool indirildi = false;
    std::unique_ptr<ServerConnection> bag; // a clone of the main connection, the window's own

    QLabel* sLabel1 = nullptr;
    QLabel* bilgi = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* altPanel = nullptr; // holds "Kapat"; hidden until the attempt has ended
    QPushButton* Kapat = nullptr;

    // Where the download goes; DownloadFolder() unless a test replaces it.
    std::function<QString()> folder;
    // How the saved document is opened; the desktop's program for its type unless a test replaces it.
    std::function<void(const QString& path)> openFile;

    // The download, once per window (it runs when the window is first shown).
    void Indir();
    // The file written by the download; empty when nothing was saved.
    QString savedPath() const { return m_savedPath; }

signals:
    // The attempt has ended; saved tells whether the document was written.
    void downloadFinished(bool saved);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    explicit Tbelgeindir(QWidget* owner);
    bool m_busy = false;
    QString m_savedPath;
};

} // namespace velun
