#pragma once
// The tab "Duyurular": the server's announcements as pictures, one per row, loaded in the background
// each time the tab is shown. A double click opens what the announcement leads to: the campaign
// items, the new items or a stock search (open by search key, which the opening advertisements use too).

#include <QImage>
#include <QObject>
#include <QString>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace velun {

class FeatureHost;
class TAcilisEkranlar;

// "#KAMPANYA#" shows the campaign items, "#YENİ#" the new items; any other text goes into the search
// box and is searched for as "Ara" does. Exact comparisons: letter case and blanks count.
void OpenBySearchKey(FeatureHost& host, const QString& arama);

// One announcement as the grid shows it; the picture decoded on the worker (null: no picture).
struct DuyuruSatiri
{
    QImage resim;
    QString arama;
    QString baslik;
};

// The rows of a list, pictures decoded. Throws for a picture text that is not hexadecimal; bytes that
// are no picture give a row without one.
std::vector<DuyuruSatiri> DecodeAnnouncements(const TAcilisEkranlar& list);

// The unbound view: a picture column 605 px wide, the title and the search key hidden, rows 405 px
// high, no header, nothing editable, sortable or movable, scrolled by pixel.
class DuyuruGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int kDuyuru = 0; // cxGridduyuruBandedDuyuruduyuru
    static constexpr int kBaslik = 1; // cxGridduyuruBandedDuyurubaslik
    static constexpr int kArama = 2;  // cxGridduyuruBandedDuyuruarama

    explicit DuyuruGrid(QWidget* parent = nullptr);
    void setRows(const std::vector<DuyuruSatiri>& rows);
    QString arama(int row) const;
    QString baslik(int row) const;
    QImage resim(int row) const;
};

class TDuyuruSekmesi : public QObject
{
    Q_OBJECT
public:
    explicit TDuyuruSekmesi(FeatureHost& host);

    DuyuruGrid* cxGridduyuru = nullptr;

    void sTabSheetduyuruShow(); // the load; nothing while the previous one still runs
    bool loading() const { return m_loading; }
    void cxGridduyuruBandedDuyuruDblClick();

    // Where a double click leads; OpenBySearchKey unless a test replaces it.
    std::function<void(const QString& arama)> openBySearchKey;

signals:
    void loadFinished(bool ok);

private:
    FeatureHost& m_host;
    bool m_loading = false;
};

} // namespace velun
