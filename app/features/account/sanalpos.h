#pragma once
// The tab "Sanal Pos": showing it opens the distributor's card payment page for the current
// customer in Chrome (or Chromium), maximised; without such a browser it warns instead.

#include <QObject>
#include <QString>
#include <functional>

namespace velun {

class FeatureHost;

// "https://" + the web host + "/onlineodeme.aspx?carinosu=" + the customer number in decimal.
QString PaymentAddress(const QString& webHost, qint32 carino);

inline const QString kNoBrowserMessage =
    QStringLiteral("Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz");

class TSanalPos : public QObject
{
    Q_OBJECT
public:
    explicit TSanalPos(FeatureHost& host);

    // Every time the tab is shown: the browser with the page, or the warning.
    void skredikartiShow();

    // Where the browser is looked for; FindChromePath unless a test replaces it.
    std::function<QString()> findBrowser;

private:
    FeatureHost& m_host;
};

} // namespace velun
