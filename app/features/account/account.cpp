#include "app/features/account/account.h"

#include "app/features/account/cariekstre.h"
#include "app/features/account/dosyalar.h"
#include "app/features/account/oncekisiparisler.h"
#include "app/features/account/sanalpos.h"
#include "app/features/account/tbakiyesiparisler.h"
#include "app/features/account/tmailform.h"
#include "app/features/account/tseccari.h"
#include "app/kit/featurehost.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velun {
namespace {

// The tab "Bakiyeler": the backorder window lives inside the tab while it is shown.
class TBakiyelerSekmesi : public QObject
{
public:
    explicit TBakiyelerSekmesi(FeatureHost& host) : QObject(&host), m_host(host)
    {
        QWidget* tab = host.page(u"sTabbakiyeler");
        m_layout = new QVBoxLayout(tab); // the embedded window fills the tab, whatever its size
        m_layout->setContentsMargins(0, 0, 0, 0);
        host.setShowHook(tab, [this] { show(); });
        host.setHideHook(tab, [this] { hide(); });
    }

    QPointer<Tbakiyesiparisler> benimbakiyesiparisler; // empty while the tab is hidden

private:
    void show()
    {
        hide();
        QWidget* tab = m_host.page(u"sTabbakiyeler");
        benimbakiyesiparisler =
            new Tbakiyesiparisler(tab, Tbakiyesiparisler::Use::Tab, m_host.bagc, m_host.sbilgi);
        m_layout->addWidget(benimbakiyesiparisler);
        benimbakiyesiparisler->show();
        benimbakiyesiparisler->BakiyeAlalim();
    }
    void hide()
    {
        delete benimbakiyesiparisler.data();
        benimbakiyesiparisler = nullptr;
    }
    FeatureHost& m_host;
    QVBoxLayout* m_layout;
};

} // namespace

void InstallAccount(FeatureHost& host)
{
    host.addCommand(u"Tseccari"_qs, [&host](const QVariantList& args) {
        QWidget* owner =
            args.isEmpty() ? host.window() : qobject_cast<QWidget*>(args.first().value<QObject*>());
        Tseccari seccari(owner);
        seccari.bag = &host.bagc;
        seccari.bilgim = &host.sbilgi;
        seccari.openBackorders = [&seccari](qint32 carino) {
            Tbakiyesiparisler::AcCari(&seccari, *seccari.bag, *seccari.bilgim, carino);
        };
        seccari.prepare();
        return QVariant(seccari.exec() == QDialog::Accepted);
    });
    // The tabs go into the window's pages; a host without them (a login window alone) gets the commands only.
    if (host.page(u"sonceki"))
        new TOncekiSiparisler(host);
    if (host.page(u"sccariekstre"))
        new TCariEkstre(host);
    if (host.page(u"skredikarti"))
        new TSanalPos(host);
    if (host.page(u"sTabbakiyeler"))
        new TBakiyelerSekmesi(host);
    if (host.page(u"tabdosyalar"))
        new TDosyalar(host);
    // The mail to the sales representative, over the main window.
    host.addCommand(u"Tmailform"_qs, [&host](const QVariantList&) {
        const std::unique_ptr<Tmailform> mail = Tmailform::Ac(host.window(), host.sbilgi, host.bagc);
        mail->exec();
        return QVariant(true);
    });
    // The backorders of the current customer, modal (from the order list and the stock list).
    host.addCommand(u"Tbakiyesiparisler"_qs, [&host](const QVariantList&) {
        Tbakiyesiparisler::AcModal(host.window(), host.bagc, host.sbilgi);
        return QVariant(true);
    });
    // The order movements of the current customer; args: the stock number (0 or none: every item).
    host.addCommand(u"Ttumsiparisler"_qs, [&host](const QVariantList& args) {
        const qint32 stokno = args.isEmpty() ? 0 : args.first().toInt();
        Ttumsiparisler::Ac(host.window(), host.bagc, host.sbilgi, stokno);
        return QVariant(true);
    });
}

} // namespace velun
