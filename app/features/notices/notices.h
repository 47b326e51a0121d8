#pragma once
// The notices feature: announcements, the news line, the tab counters, exchange rates, opening
// advertisements and the banner.
//
// Start-up steps it brings, by the names the main window runs them under:
//   task A: "BannerREsimAl"
//   task B (after the header): "KayanYaziAl", "AcilisReklamAdetAl", "BalonYaz", "KurlariYaz"
// and the command "Tacilisreklam", which the end of task B runs when the server has advertisements.

#include <QByteArray>
#include <QString>

class QLabel;
class QLocale;

namespace velun {

class FeatureHost;
struct StartupTaskContext;

void InstallNotices(FeatureHost& host);

// The steps, each on its own connection opened with the retries and their message (a step that cannot
// connect is skipped). An error of the server call of KayanYaziAl, BalonYaz or KurlariYaz ends the task;
// AcilisReklamAdetAl and BannerREsimAl end quietly on any error.
void KayanYaziAl(StartupTaskContext& context);        // the news line
void AcilisReklamAdetAl(StartupTaskContext& context); // _acilisadet and "N=Duyurular"
void BalonYaz(StartupTaskContext& context);           // the counted captions
void KurlariYaz(StartupTaskContext& context);         // the dollar and euro rates in kurlabel
void BannerREsimAl(StartupTaskContext& context);      // the animated banner

// A number as people read it in the captions and the rates: the shortest general form of at most 15
// significant digits, the locale's decimal separator, no grouping ("2,5" in Turkish).
QString GeneralNumberText(double value, const QLocale& locale);
// The rates label: "$: " the dollar rate, six blanks, "€: " the euro rate.
QString KurlarText(double usd, double eur, const QLocale& locale);

// Loads a GIF into the banner area and starts it; false, leaving the area as it was, when the bytes are
// not a GIF that can be played.
bool LoadBanner(QLabel* area, const QByteArray& bytes);

} // namespace velun
