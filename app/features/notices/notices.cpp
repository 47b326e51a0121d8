#include "app/features/notices/notices.h"

#include "app/features/notices/acilisreklam.h"
#include "app/features/notices/duyurular.h"
#include "app/features/notices/kayanyazi.h"
#include "app/kit/featurehost.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <functional>
#include <memory>

namespace velun {
namespace {

// A connection of the step's own from the task's clone, opened with the retries; null when it cannot be
// opened (the connection message has then been shown).
std::unique_ptr<ServerConnection> openStepConnection(StartupTaskContext& context)
{
    std::unique_ptr<ServerConnection> connection = context.connection->clone();
    if (!ConnectWithRetry(*connection, 1))
        return nullptr;
    return connection;
}

// A change of the window, run on the user-interface thread while the step waits; nothing once the
// window is gone.
void onWindow(StartupTaskContext& context, const std::function<void(FeatureHost&)>& change)
{
    RunOnUiThreadAndWait([&] {
        if (context.host)
            change(*context.host);
    });
}

void setCaption(FeatureHost& host, QStringView page, const QString& caption)
{
    if (QWidget* tab = host.page(page))
        host.setTabCaption(tab, caption);
}

void setAcilisAdet(StartupTaskContext& context, qint32 adet)
{
    onWindow(context, [adet](FeatureHost& host) { host.run(u"_acilisadet"_qs, {adet}); });
}

// The banner's player: the GIF's bytes, the movie over them, and a size that fits the area, which a
// narrow window makes smaller than the picture.
class BannerPlayer : public QObject
{
public:
    BannerPlayer(QLabel* area, const QByteArray& bytes) : QObject(area), m_area(area), m_bytes(bytes)
    {
        m_movie = newMovie();
    }

    bool playable()
    {
        if (!m_movie->isValid() || !m_movie->jumpToFrame(0) || m_movie->currentImage().isNull())
            return false;
        m_natural = m_movie->currentImage().size();
        return true;
    }
    void play()
    {
        m_movie->setScaledSize(fittingSize());
        m_area->setMovie(m_movie);
        m_area->installEventFilter(this);
        m_movie->start();
    }
    QMovie* movie() const { return m_movie; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area && event->type() == QEvent::Resize)
            refit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Each movie reads its own buffer over the bytes, and takes it along when it goes.
    QMovie* newMovie()
    {
        auto* movie = new QMovie(this);
        auto* buffer = new QBuffer(movie);
        buffer->setData(m_bytes);
        buffer->open(QIODevice::ReadOnly);
        movie->setFormat(QByteArrayLiteral("gif"));
        movie->setDevice(buffer);
        movie->setCacheMode(QMovie::CacheAll); // every frame decoded once, however often it loops
        return movie;
    }

    QSize fittingSize() const
    {
        QSize size = m_natural;
        const QSize room = m_area->contentsRect().size();
        if (!room.isEmpty() && (size.width() > room.width() || size.height() > room.height()))
            size.scale(room, Qt::KeepAspectRatio);
        return size;
    }

    // The cached frames keep the size they were decoded at, and would be shown stretched at another:
    // a new size gets a new movie.
    void refit()
    {
        const QSize size = fittingSize();
        if (m_movie->scaledSize() == size)
            return;
        QMovie* old = m_movie;
        m_movie = newMovie();
        m_movie->setScaledSize(size);
        m_area->setMovie(m_movie);
        m_movie->start();
        delete old;
    }

    QLabel* m_area;
    QByteArray m_bytes;
    QMovie* m_movie = nullptr;
    QSize m_natural;
};

} // namespace

QString GeneralNumberText(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

QString KurlarText(double usd, double eur, const QLocale& locale)
{
    return QStringLiteral("$: ") + GeneralNumberText(usd, locale) + QStringLiteral("      €: ") +
           GeneralNumberText(eur, locale);
}

bool LoadBanner(QLabel* area, const QByteArray& bytes)
{
    if (!area)
        return false;
    auto player = std::make_unique<BannerPlayer>(area, bytes);
    if (!player->playable())
        return false;
    const QList<BannerPlayer*> previous =
        area->findChildren<BannerPlayer*>(QString(), Qt::FindDirectChildrenOnly);
    BannerPlayer* playing = player.release(); // the area owns it
    playing->play();
    for (BannerPlayer* old : previous)
        if (old != playing)
            delete old;
    return true;
}

void KayanYaziAl(StartupTaskContext& context)
{
    const std::unique_ptr<ServerConnection> connection = openStepConnection(context);
    if (!connection)
        return;
    CloseOnExit closer(*connection);
    const QString text = TServerMethods1Client(connection->dbxConnection()).KayanYaziGetir();
    onWindow(context, [&text](FeatureHost& host) {
        QWidget* page = host.page(u"kayanyazi");
        KayanYazi* line = page ? page->findChild<KayanYazi*>() : nullptr;
        if (!line)
            return;
        line->Stop();
        line->Clear();
        if (!text.trimmed().isEmpty())
            line->Add(text, MarqueeStyle::Html); // as received, blanks kept
        line->Start();
    });
}

void AcilisReklamAdetAl(StartupTaskContext& context)
{
    setAcilisAdet(context, 0);
    const std::unique_ptr<ServerConnection> connection = openStepConnection(context);
    if (!connection)
        return;
    try {
        CloseOnExit closer(*connection);
        const qint32 adet = TServerMethods1Client(connection->dbxConnection()).AcilisReklamAdet();
        onWindow(context, [adet](FeatureHost& host) {
            host.run(u"_acilisadet"_qs, {adet});
            setCaption(host, u"sTabSheetduyuru", QString::number(adet) + QStringLiteral("=Duyurular"));
        });
    } catch (...) {
        setAcilisAdet(context, 0); // quietly: no advertisements this run
    }
}

void BalonYaz(StartupTaskContext& context)
{
    const std::unique_ptr<ServerConnection> connection = openStepConnection(context);
    if (!connection)
        return;
    CloseOnExit closer(*connection);
    TableReader reader = TServerMethods1Client(connection->dbxConnection()).BalonGetir(context.bilgi);
    // By position, not by name; with several rows the last one's captions stay.
    while (reader.next()) {
        const qint32 sepet = reader.value(0).toInt();
        const qint32 yeniler = reader.value(1).toInt();
        const qint32 kampanyali = reader.value(2).toInt();
        const qint32 duyurular = reader.value(3).toInt();
        const double bakiyeler = reader.value(4).toDouble();
        onWindow(context, [&](FeatureHost& host) {
            setCaption(host, u"ssepet", QString::number(sepet) + QStringLiteral("=Sepet"));
            setCaption(host, u"syeniler", QString::number(yeniler) + QStringLiteral("=Yeni Stoklar"));
            setCaption(host, u"skampanyali", QString::number(kampanyali) + QStringLiteral("=Kampanyalı"));
            // The announcements tab counts the announcements it lists (the advertisement count written
            // before stays only when this step does not get that far).
            setCaption(host, u"sTabSheetduyuru", QString::number(duyurular) + QStringLiteral("=Duyurular"));
            setCaption(host, u"sTabbakiyeler",
                       GeneralNumberText(bakiyeler, QLocale()) + QStringLiteral("=Bakiyeler"));
        });
    }
}

void KurlariYaz(StartupTaskContext& context)
{
    const std::unique_ptr<ServerConnection> connection = openStepConnection(context);
    if (!connection)
        return;
    CloseOnExit closer(*connection);
    double usd = 0;
    double eur = 0;
    if (TServerMethods1Client(connection->dbxConnection()).KurlariAl(usd, eur) != 1)
        return; // no rates: the label stays as it is
    onWindow(context, [usd, eur](FeatureHost& host) {
        if (auto* kurlabel = qobject_cast<QLabel*>(host.page(u"kurlabel"))) {
            kurlabel->setVisible(true);
            kurlabel->setText(KurlarText(usd, eur, QLocale()));
        }
    });
}

void BannerREsimAl(StartupTaskContext& context)
{
    const std::unique_ptr<ServerConnection> connection = openStepConnection(context);
    if (!connection)
        return;
    try {
        CloseOnExit closer(*connection);
        qint64 size = 0;
        ByteStream stream = TServerMethods1Client(connection->dbxConnection()).BannerResimVer(size);
        const std::optional<QByteArray> bytes = ReadStreamResult(stream, size);
        if (!bytes)
            return; // nothing, or not all of it: the area stays empty
        onWindow(context, [&bytes](FeatureHost& host) {
            LoadBanner(qobject_cast<QLabel*>(host.page(u"RxGIFAnimator1")), *bytes);
        });
    } catch (...) {
        // Any failure of the banner is dropped without a message; the area stays empty.
    }
}

void InstallNotices(FeatureHost& host)
{
    host.addStartupStep(u"KayanYaziAl"_qs, KayanYaziAl);
    host.addStartupStep(u"AcilisReklamAdetAl"_qs, AcilisReklamAdetAl);
    host.addStartupStep(u"BalonYaz"_qs, BalonYaz);
    host.addStartupStep(u"KurlariYaz"_qs, KurlariYaz);
    host.addStartupStep(u"BannerREsimAl"_qs, BannerREsimAl);

    // The opening advertisements, modal; a click on one that leads somewhere opens it afterwards.
    // The answer is the window's modal result.
    host.addCommand(u"Tacilisreklam"_qs, [&host](const QVariantList&) {
        std::unique_ptr<Tacilisreklam> window = Tacilisreklam::Ac(host.window(), host.bagc, host.sbilgi);
        const int result = window->exec();
        if (result == Tacilisreklam::kAc)
            OpenBySearchKey(host, window->arama);
        window.reset();
        return QVariant(result);
    });

    if (QWidget* page = host.page(u"kayanyazi")) {
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* line = new KayanYazi(page);
        line->setObjectName(QStringLiteral("kayanyaziSerit"));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(24);
        font.setWeight(QFont::Normal); // said outright: the window's font is bold, and <b> must show
        line->setFont(font);
        layout->addWidget(line);
    }
    if (host.page(u"sTabSheetduyuru"))
        new TDuyuruSekmesi(host);
}

} // namespace velun
