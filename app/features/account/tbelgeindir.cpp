/*
 * Downloads one document from the server in a dialog that shows progress, then saves it into a
 * folder and opens it. Yeni creates the window with the document number and a copy of the user
 * record, and showing the window schedules Indir for the next event-loop turn. Indir reads the
 * server's stream in blocks and pumps events between them. While it runs, m_busy blocks closing
 * and rejecting, and indirildi keeps a download from starting twice. The result is reported
 * through downloadFinished and through the Kapat panel that appears at the end.
 */
#include "app/features/account/tbelgeindir.h"

#include "app/features/account/documentfiles.h"
#include "app/kit/utils.h"
#include "app/kit/velunstyle.h"
#include "client/connection.h"
#include "client/resultvalues.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace velun {

Tbelgeindir::Tbelgeindir(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("Tbelgeindir"));
    setWindowTitle(QStringLiteral("Dosya İndir"));
    auto* column = new QVBoxLayout(this);

    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    sLabel1->setFont(VelunFont(20, false));
    column->addWidget(sLabel1, 1);

    bilgi = new QLabel(this);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    bilgi->setFont(VelunFont(13, true));
    bilgi->setWordWrap(true);
    column->addWidget(bilgi);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    column->addWidget(ProgressBar1);

    altPanel = new QWidget(this);
    altPanel->setObjectName(QStringLiteral("altPanel"));
    auto* bottom = new QHBoxLayout(altPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    Kapat = new QPushButton(QStringLiteral("Kapat"), altPanel);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    bottom->addWidget(Kapat);
    bottom->addStretch(1);
    column->addWidget(altPanel);
    altPanel->hide();
    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);

    // folder and openFile can be replaced. By default they use the download folder and the
    // desktop's handler for the saved file, and Indir checks that each is set before calling it.
    folder = [] { return DownloadFolder(); };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    resize(460, 230);
}

Tbelgeindir::~Tbelgeindir() = default;

std::unique_ptr<Tbelgeindir> Tbelgeindir::Yeni(QWidget* AOwner, qint32 sirano, const QString& aciklama,
                                               const TSonucBilgisi& bilgi)
{
    std::unique_ptr<Tbelgeindir> window(new Tbelgeindir(AOwner));
    window->indirildi = false;
    window->_Siranosu = sirano;
    window->s.Kopyala(bilgi);
    // The first label says which document is being fetched; on success Indir replaces it with the
    // saved file's name.
    window->sLabel1->setText(QStringLiteral("Belge: ") + aciklama + u'\n' + QStringLiteral("İndiriliyor") +
                             u'\n' + QStringLiteral("Lütfen Bekleyiniz...!"));
    return window;
}

void Tbelgeindir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is centred on the primary screen's available area each time it is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Once the window is on the screen, so that its progress shows.
    if (!indirildi && !m_busy)
        QTimer::singleShot(0, this, &Tbelgeindir::Indir);
}

void Tbelgeindir::closeEvent(QCloseEvent* event)
{
    if (m_busy)
        event->ignore(); // the download runs in this window's own event handling: it must not go away
    else
        QDialog::closeEvent(event);
}

void Tbelgeindir::reject()
{
    // Escape also goes through reject, so the dialog cannot be dismissed in the middle of a
    // download either.
    if (!m_busy)
        QDialog::reject();
}

void Tbelgeindir::Indir()
{
    if (indirildi || m_busy)
        return;
    m_busy = true;
    ProgressBar1->setValue(0);
    bool saved = false;
    try {
        bag->open(); // one attempt
    } catch (const VelunError& e) {
        // What the application's error handler would show; the window can be closed afterwards.
        m_busy = false;
        indirildi = true;
        altPanel->show();
        ShowMessageDialog(e.message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        emit downloadFinished(false);
        return;
    }
    try {
        TServerMethods1Client proxy(bag->dbxConnection());
        qint64 size = 0;
        QString adi;
        ByteStream stream = proxy.BelgeIndir(_Siranosu, size, adi);
        // An empty document saves nothing: the status text is cleared, the panel is shown and
        // downloadFinished reports false.
        if (size == 0) {
            bilgi->clear();
        } else {
            // The bar counts in kilobytes when bytes would not fit its range.
            const qint64 unit = size > std::numeric_limits<int>::max() ? 1024 : 1;
            // Example: 3,000,000,000 bytes exceed 2,147,483,647, so the maximum becomes 2,929,687
            // and each step is a kilobyte, while a 50,000-byte file keeps byte steps.
            ProgressBar1->setMaximum(static_cast<int>(size / unit));
            stream.rewind();
            QByteArray buffer;
            // Only the smaller of the announced size and the stream's own size is reserved.
            buffer.reserve(static_cast<qsizetype>(std::min(size, stream.size())));
            char block[kStreamBlockSize];
            for (;;) {
                const qint64 n = stream.read(block, kStreamBlockSize);
                if (n > 0)
                    buffer.append(block, static_cast<qsizetype>(n));
                const qint64 received = buffer.size();
                bilgi->setText(DownloadProgressText(received, size));
                ProgressBar1->setValue(static_cast<int>(std::min(received, size) / unit));
                // Pumping events repaints the bar and the text between blocks. Because of this,
                // closing stays blocked while m_busy is set.
                QCoreApplication::processEvents();
                // Past the announced size the document is wrong anyway: no need to read the rest.
                if (n < kStreamBlockSize || received > size)
                    break;
            }
            // Only data with the exact announced byte count is saved. Shorter or longer data shows
            // kBelgeIndirmeHatasi and leaves the window for Kapat.
            if (buffer.size() == size) {
                m_savedPath = SaveDocument(folder ? folder() : DownloadFolder(), adi, buffer);
                saved = true;
                indirildi = true;
                bag->close();
                sLabel1->setText(QStringLiteral("Belge: ") + QFileInfo(m_savedPath).fileName() + u'\n' +
                                 QStringLiteral("Masaüstüne") + u'\n' + QStringLiteral("İndirildi"));
                PlaySystemSound(SystemSound::Asterisk);
                if (openFile)
                    openFile(m_savedPath);
                // accept ends the dialog, but the shared tail below still runs: it closes the
                // connection again and emits downloadFinished(true).
                accept();
            } else {
                bilgi->setText(kBelgeIndirmeHatasi);
            }
        }
    } catch (const VelunError& e) {
        bilgi->setText(QStringLiteral("Hata: ") + e.className() + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        bilgi->setText(QStringLiteral("Hata: Exception: ") + QString::fromUtf8(e.what()));
    }
    // Every outcome after a successful open reaches this point. The connection is closed, Kapat is
    // shown, and the window is marked done so a later show does not download again.
    bag->close();
    altPanel->show();
    indirildi = true;
    m_busy = false;
    emit downloadFinished(saved);
}

} // namespace velun
