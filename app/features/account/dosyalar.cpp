/*
 * Builds the documents tab: a grid over the host's dosyatable dataset, reloaded through TabLoad
 * from DosyaListesi every time the tab is shown. After each answer the tab caption is rewritten
 * with the row count. A row's İndir button focuses that row and calls IndirClick. IndirClick asks
 * for confirmation, then opens a modal Tbelgeindir window with a cloned connection and the
 * optional openFile and folder overrides.
 */
#include "app/features/account/dosyalar.h"

#include "app/features/account/documentfiles.h"
#include "app/features/account/tbelgeindir.h"
#include "app/kit/artwork.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "app/kit/velungrid.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "client/servermethods1client.h"

#include <QVBoxLayout>

namespace velun {

// SIRANO and DOSYAYOL are grid columns with hidden captions, and IndirClick reads SIRANO from the
// focused row. The İndir column has no field: it is a fixed-width button. Its caption and button
// text are kIndirColumn, the key the buttonClicked handler compares against.
std::vector<GridColumn> DocumentListColumns()
{
    using S = ColumnState;
    GridColumn sirano = Column(u"SIRANO", u"", 1, S::NeverOffered);
    sirano.captionHidden = true;
    GridColumn aciklama = Column(u"ACIKLAMA", u"Dosya Açıklama", 679, S::Shown);
    aciklama.width = 679;
    GridColumn indir;
    indir.caption = kIndirColumn;
    indir.kind = CellKind::Button;
    indir.buttonText = kIndirColumn;
    indir.buttonIcon = artwork::tabIcon(artwork::TabIcon::Dosyalar);
    indir.weight = 113;
    indir.width = 113;
    indir.fixedWidth = true;
    indir.incrementalSearch = false;
    GridColumn yol = Column(u"DOSYAYOL", u"", 1, S::NeverOffered);
    yol.captionHidden = true;
    return {sirano, aciklama, indir, yol};
}

TDosyalar::TDosyalar(FeatureHost& host)
    : QObject(&host), m_host(host),
      m_load(this, host.bagc,
             {.loaded =
                  [this](bool) {
                      const MemDataset& dosyatable = m_host.dataset(u"dosyatable");
                      // An inactive dataset counts as 0 rows, giving "0=Dosyalar"; twelve rows
                      // give "12=Dosyalar".
                      m_host.setTabCaption(m_host.page(u"tabdosyalar"),
                                           QString::number(dosyatable.active() ? dosyatable.rowCount() : 0) +
                                               QStringLiteral("=Dosyalar"));
                  },
              .finished = [this](bool ok) { emit loadFinished(ok); }})
{
    QWidget* tab = host.page(u"tabdosyalar");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    cxgriddosyalar = new VelunGrid(tab);
    cxgriddosyalar->setObjectName(QStringLiteral("cxgriddosyalar"));
    cxgriddosyalar->setColumns(DocumentListColumns());
    cxgriddosyalar->setDataset(&host.dataset(u"dosyatable"));
    cxgriddosyalar->setRowHeight(45);
    cxgriddosyalar->setHeaderHeight(40);
    cxgriddosyalar->setColumnFiltering(false);
    m_load.attach(cxgriddosyalar, host.busyIndicator(u"gifdosyalar"));
    layout->addWidget(cxgriddosyalar);
    // Focus moves to the clicked row first because IndirClick works on the focused row, not on the
    // row the signal passes.
    connect(cxgriddosyalar, &VelunGrid::buttonClicked, this, [this](const QString& key, int row) {
        if (key != kIndirColumn || row < 0)
            return;
        cxgriddosyalar->setFocusedCell(row, u"ACIKLAMA");
        IndirClick();
    });
    host.setShowHook(tab, [this] { tabdosyalarShow(); });
}

void TDosyalar::tabdosyalarShow()
{
    m_load.start(m_host.dataset(u"dosyatable"),
                 [](TServerMethods1Client& proxy) { return proxy.DosyaListesi(); });
}

void TDosyalar::IndirClick()
{
    const int row = cxgriddosyalar->focusedRow();
    // Ignored while the list is reloading, since the focused row's SIRANO could change underneath
    // the window.
    if (row < 0 || m_load.running())
        return;
    const qint32 sirano = cxgriddosyalar->value(row, u"SIRANO").toInt();
    // The displayed description appears in the question and is handed to the download window.
    const QString aciklama = cxgriddosyalar->displayText(row, u"ACIKLAMA");
    // Any answer other than Yes cancels the download.
    if (ShowMessageDialog(QStringLiteral("Belge: ") + aciklama + u'\n' +
                              QStringLiteral("İndirmek İstiyor musunuz ?"),
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                          TMsgDlgBtn::mbYes) != TMsgDlgBtn::mbYes)
        return;
    const std::unique_ptr<Tbelgeindir> window =
        Tbelgeindir::Yeni(m_host.window(), sirano, aciklama, m_host.sbilgi);
    // The window gets its own clone of the host connection rather than sharing bagc.
    window->bag = m_host.bagc.clone();
    // Only overrides that are set are copied, so otherwise the window keeps its own defaults.
    if (openFile)
        window->openFile = openFile;
    if (folder)
        window->folder = folder;
    // The signal is emitted before exec so a listener can reach the window before the modal loop
    // blocks; the unique_ptr destroys the window when IndirClick returns.
    emit downloadWindowOpened(window.get());
    window->exec();
}

} // namespace velun
