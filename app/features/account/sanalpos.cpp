/*
 * Opens the card payment page of the current customer in a browser each time the "skredikarti" tab
 * is shown, building the address from the configured web host and the customer number. The browser
 * path comes from findBrowser, which is FindChromePath by default.
 */
#include "app/features/account/sanalpos.h"

#include "app/core/clientconfig.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"

namespace velun {

QString PaymentAddress(const QString& webHost, qint32 carino)
{
    return QStringLiteral("https://") + webHost + QStringLiteral("/onlineodeme.aspx?carinosu=") +
           QString::number(carino);
}

TSanalPos::TSanalPos(FeatureHost& host) : QObject(&host), m_host(host)
{
    findBrowser = [] { return FindChromePath(); };
    host.setShowHook(host.page(u"skredikarti"), [this] { skredikartiShow(); });
}

void TSanalPos::skredikartiShow()
{
    const QString address = PaymentAddress(config::webHost(), m_host.sbilgi.CARINO());
    // An unset findBrowser or a path of spaces counts as no browser: the warning is shown and
    // nothing is started.
    const QString browser = (findBrowser ? findBrowser() : QString()).trimmed();
    if (browser.isEmpty()) {
        ShowMessageDialog(kNoBrowserMessage, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        return;
    }
    // The shell would show the browser maximised; on the desktop its own switch does that.
    StartProgram(browser, {QStringLiteral("--start-maximized"), UrlEncode(address)});
}

} // namespace velun
