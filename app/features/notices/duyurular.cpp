/*
 * Loads and shows the announcements tab. Each time the tab is shown, a worker fetches the
 * opening-screen list on a cloned connection and decodes the pictures into rows. The completion
 * fills a three-column table whose only visible column draws the picture through a delegate. The
 * hidden title and search-key columns carry each row's data for the accessors. A double click
 * passes the row's search key to openBySearchKey, which by default calls OpenBySearchKey to switch
 * the host page or run a search. m_loading covers a load from start to completion and blocks a
 * second load and double clicks.
 */
#include "app/features/notices/duyurular.h"

#include "app/kit/busyindicator.h"
#include "app/kit/featurehost.h"
#include "app/kit/utils.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/mobilstokunit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace velun {
namespace {

// Row height and picture column width give each picture a 605 by 405 cell, less the delegate's
// 2-pixel inset on each side.
constexpr int kRowHeight = 405;
constexpr int kPictureWidth = 605;
// The pixmap sits under its own role, so the item's display text stays empty and the delegate
// alone draws the picture.
constexpr int kPictureRole = Qt::UserRole + 1;

// The picture fills its cell as far as it can without being stretched out of shape or enlarged.
class PictureDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Paints the cell's ground and selection with the text cleared and an invalid index, so
        // nothing but the background is drawn before the picture.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyledItemDelegate::paint(painter, plain, QModelIndex()); // the cell's ground and selection
        const QPixmap picture = index.data(kPictureRole).value<QPixmap>();
        if (picture.isNull())
            return;
        const QRect room = option.rect.adjusted(2, 2, -2, -2);
        // Sizes are in device-independent pixels, and a picture shrinks only when it overflows. A
        // 1210×810 picture in the 601×401 room becomes 599×401, centred, while a 400×300 one keeps
        // its size.
        QSize size = picture.deviceIndependentSize().toSize();
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(room.center());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, picture);
        painter->restore();
    }
};

} // namespace

void OpenBySearchKey(FeatureHost& host, const QString& arama)
{
    if (arama == u"#KAMPANYA#") {
        host.pages()->setCurrentWidget(host.page(u"skampanyali"));
    } else if (arama == u"#YENİ#") {
        host.pages()->setCurrentWidget(host.page(u"syeniler"));
    } else {
        host.searchBox()->setText(arama);
        host.run(u"Ara"_qs);
    }
}

std::vector<DuyuruSatiri> DecodeAnnouncements(const TAcilisEkranlar& list)
{
    std::vector<DuyuruSatiri> rows;
    // One row per item, in the list's order, so the grid rows follow the server's order.
    rows.reserve(list.items().size());
    for (const TAcilisEkran& ekran : list.items()) {
        DuyuruSatiri row;
        // An empty picture text skips decoding and leaves the picture null.
        if (!ekran.Resim().isEmpty())
            row.resim = QImage::fromData(DecodePictureText(ekran.Resim())); // recognised by its content
        row.arama = ekran.Arama();
        row.baslik = ekran.Baslik();
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- DuyuruGrid ---------------------------------------------------------------------------------

DuyuruGrid::DuyuruGrid(QWidget* parent) : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({QString(), QStringLiteral("Başlık"), QStringLiteral("Arama")});
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setColumnWidth(kDuyuru, kPictureWidth);
    setColumnHidden(kBaslik, true);
    setColumnHidden(kArama, true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setDragEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegateForColumn(kDuyuru, new PictureDelegate(this));
}

void DuyuruGrid::setRows(const std::vector<DuyuruSatiri>& rows)
{
    // Clearing to zero first drops the old items, so no row keeps cells from an earlier
    // announcement.
    setRowCount(0);
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const DuyuruSatiri& row = rows[static_cast<std::size_t>(r)];
        auto* picture = new QTableWidgetItem;
        // Rows without a picture get no pixmap data, which the delegate reads as nothing to draw.
        if (!row.resim.isNull())
            picture->setData(kPictureRole, QPixmap::fromImage(row.resim));
        picture->setToolTip(row.baslik);
        setItem(r, kDuyuru, picture);
        setItem(r, kBaslik, new QTableWidgetItem(row.baslik));
        setItem(r, kArama, new QTableWidgetItem(row.arama));
    }
}

QString DuyuruGrid::arama(int row) const
{
    const QTableWidgetItem* cell = item(row, kArama);
    return cell ? cell->text() : QString();
}

QString DuyuruGrid::baslik(int row) const
{
    const QTableWidgetItem* cell = item(row, kBaslik);
    return cell ? cell->text() : QString();
}

QImage DuyuruGrid::resim(int row) const
{
    const QTableWidgetItem* cell = item(row, kDuyuru);
    // Gives the picture back as an image, null when the row has none or has no cell.
    return cell ? cell->data(kPictureRole).value<QPixmap>().toImage() : QImage();
}

// --- TDuyuruSekmesi -----------------------------------------------------------------------------

TDuyuruSekmesi::TDuyuruSekmesi(FeatureHost& host) : QObject(&host), m_host(host)
{
    // The grid fills the host's announcement page edge to edge.
    QWidget* tab = host.page(u"sTabSheetduyuru");
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGridduyuru = new DuyuruGrid(tab);
    cxGridduyuru->setObjectName(QStringLiteral("cxGridduyuru"));
    layout->addWidget(cxGridduyuru);
    // A double click on any cell goes to the handler, which reads the current row rather than the
    // clicked cell.
    connect(cxGridduyuru, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { cxGridduyuruBandedDuyuruDblClick(); });
    // The load starts each time the host shows the tab.
    host.setShowHook(tab, [this] { sTabSheetduyuruShow(); });
    openBySearchKey = [this](const QString& arama) { OpenBySearchKey(m_host, arama); };
}

void TDuyuruSekmesi::sTabSheetduyuruShow()
{
    if (m_loading)
        return; // one load at a time; its grid is still disabled
    m_loading = true;
    if (BusyIndicator* busy = m_host.busyIndicator(u"gifduyuru"))
        busy->start();
    // Disabled and frozen during the load; the completion re-enables both after success and
    // failure alike.
    cxGridduyuru->setEnabled(false);
    cxGridduyuru->setUpdatesEnabled(false);

    // Taken here, on the user-interface thread: the worker never reads bagc.
    std::shared_ptr<ServerConnection> clone(m_host.bagc.clone().release());
    RunTask(
        this,
        [clone](TaskState& state) {
            // A failed connection sets the error with the standard text, so the completion shows
            // the message and leaves the old rows.
            if (!ConnectWithRetry(*clone, 0)) {
                state.error = true;
                state.errorText = kConnectionFailedMessage;
                return;
            }
            CloseOnExit closer(*clone);
            TServerMethods1Client proxy(clone->dbxConnection());
            const std::optional<TAcilisEkranlar> list = proxy.AcilisEkranlarVer();
            // No list at all (a null record) is read as no announcements: the tab empties.
            state.payload = std::make_shared<std::vector<DuyuruSatiri>>(list ? DecodeAnnouncements(*list)
                                                                             : std::vector<DuyuruSatiri>());
        },
        [this](TaskState& state) {
            // Only a successful load replaces the rows; after an error the previous announcements
            // remain.
            if (!state.error)
                cxGridduyuru->setRows(
                    *std::any_cast<std::shared_ptr<std::vector<DuyuruSatiri>>>(state.payload));
            cxGridduyuru->setUpdatesEnabled(true);
            cxGridduyuru->setEnabled(true);
            if (BusyIndicator* busy = m_host.busyIndicator(u"gifduyuru"))
                busy->stop();
            m_loading = false;
            if (state.error)
                ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            emit loadFinished(!state.error);
        });
}

void TDuyuruSekmesi::cxGridduyuruBandedDuyuruDblClick()
{
    const int row = cxGridduyuru->currentRow();
    // Ignored when there is no current row, or during a load, when the rows may be replaced.
    if (row < 0 || m_loading)
        return;
    const QString arama = cxGridduyuru->arama(row);
    // A blank search key means the announcement leads nowhere, so nothing opens.
    if (arama.trimmed().isEmpty())
        return;
    if (openBySearchKey)
        openBySearchKey(arama); // as stored, blanks kept
}

} // namespace velun
