/*
 * Builds the ordering program's main window from top to bottom: a header with the user, company
 * and representative lines, the banner and the menu button; a search bar; ten tab pages; a
 * stock-state legend; and a news line. The constructor builds these widgets first, then hands
 * their pointers, the window's datasets, busy indicators and two commands to a FeatureHost under
 * fixed names, and lets InstallFeatures fill them. FormCreate must be called next, before the
 * window is shown. It fills the machine details, sets the server address, runs the login dialog,
 * applies the customer type's rules and starts two background startup tasks. Later tab switches
 * call the hide and show hooks that features registered. Closing asks for confirmation and ends
 * the process instead of closing the window.
 */
#include "app/window/tform1.h"

#include "app/core/clientconfig.h"
#include "app/features/login/tgirisform.h"
#include "app/features/login/tkullanicikayit.h"
#include "app/kit/artwork.h"
#include "app/kit/busyindicator.h"
#include "app/kit/uppercaseedit.h"
#include "app/kit/utils.h"
#include "app/kit/velunstyle.h"
#include "app/window/features.h"
#include "client/backgroundtask.h"
#include "client/connectwithretry.h"
#include "platform/identity.h"
#include "platform/processend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velun {
namespace {

// The banner's area: 409 × 67 when the window has room for it.
class BannerArea : public QLabel
{
public:
    using QLabel::QLabel;
    // The hint asks for the banner's full design size; fitBannerToRoom lowers its maximum width
    // when the header is narrow.
    QSize sizeHint() const override { return {409, 67}; }
};

// Used both as the application display name and as the window title, in the constructor and again
// in FormCreate.
const QString kProgramTitle = QStringLiteral("VELUN B2B Programı");
// The stock tab's plain caption: clearing the search restores it, and switching customer prefixes
// it with "0=".
const QString kStokListesi = QStringLiteral("Stok Listesi");
// Minimum tab size that tabSizeHint enforces, whatever the caption and icon need.
constexpr int kTabHeight = 45;
constexpr int kTabWidth = 110;
constexpr int kLegendIconSize = 24;

// A caption wider than this breaks into two lines at the blank that balances them.
constexpr int kTabTextWidth = 90;

// Tries a break at every blank and keeps the one whose wider half is narrowest. For example, a 120
// px caption whose halves measure 60 and 55 px becomes two lines, 60 px wide.
QString wrappedCaption(const QString& text, const QFontMetrics& metrics)
{
    // Short captions come back unchanged and stay on one line.
    if (metrics.horizontalAdvance(text) <= kTabTextWidth)
        return text;
    QString best = text;
    // The whole caption is the width to beat, so a caption with no blank stays on one line even
    // when it is wider than 90 px.
    int bestWidth = metrics.horizontalAdvance(text);
    for (qsizetype blank = text.indexOf(u' '); blank >= 0; blank = text.indexOf(u' ', blank + 1)) {
        const QString first = text.left(blank);
        const QString second = text.mid(blank + 1);
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        // Strictly less: when two breaks give equal widths, the earlier blank wins.
        if (width < bestWidth) {
            bestWidth = width;
            best = first + u'\n' + second;
        }
    }
    return best;
}

// Tabs at least the design size (110 × 45); long captions take two lines so that all ten tabs
// stay in one row at the design width. The caption itself (tabText) is never changed.
constexpr int kTabTextMargin = 12;

class PageTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    // Measures the wrapped caption, not tabText, so a two-line caption yields a taller tab and a
    // narrower one.
    QSize tabSizeHint(int index) const override
    {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        option.text = wrappedCaption(tabText(index), fontMetrics());
        // QFontMetrics::size measures text containing '\n' as several lines, so the height covers
        // both lines.
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
        const QSize icon = tabIcon(index).isNull() ? QSize() : iconSize();
        // Room for the icon, its gap and the style's label margins on both sides.
        const QSize contents(text.width() + (icon.isEmpty() ? 0 : icon.width() + 6) + 2 * kTabTextMargin,
                             std::max(text.height(), icon.height()));
        // The style adds its own tab padding around the contents; the result is then raised to the
        // design minimum. For example, 80 × 30 becomes 110 × 45, while 130 × 52 stays as it is.
        const QSize natural = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
        return {std::max(natural.width(), kTabWidth), std::max(natural.height(), kTabHeight)};
    }

    // Paints each tab with the same wrapped caption that tabSizeHint measured; otherwise the
    // caption would be drawn on one line inside a tab sized for two.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        // Tabs scrolled under the scroll buttons stay hidden behind them.
        QRegion visible(rect());
        // Only scroll buttons that are currently visible are cut out; when every tab fits, the
        // whole bar is painted.
        for (const QToolButton* scroll : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (scroll->isVisible())
                visible -= scroll->geometry();
        }
        painter.setClipRegion(visible);
        const auto drawTab = [&](int index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            option.text = wrappedCaption(tabText(index), fontMetrics());
            painter.drawControl(QStyle::CE_TabBarTab, option);
        };
        // Hidden tabs, such as the campaign tab for some customer types, are skipped.
        for (int i = 0; i < count(); ++i) {
            if (i != currentIndex() && isTabVisible(i))
                drawTab(i);
        }
        // The selected tab last, over its neighbours.
        if (currentIndex() >= 0 && isTabVisible(currentIndex()))
            drawTab(currentIndex());
    }
};

// The custom tab bar is set in the constructor because QTabWidget needs its bar replaced before
// any tab is added.
class PageControl : public QTabWidget
{
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent)
    {
        auto* tabs = new PageTabBar(this);
        // Tabs keep their hinted size, and captions are never elided; when the window is too
        // narrow, scroll buttons appear instead.
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        tabs->setElideMode(Qt::ElideNone);
        tabs->setIconSize({24, 24});
        setTabBar(tabs);
    }
};

// A frameless bar of fixed height. The style picks its colours from the object name, for example
// "velunHeader" or "velunLegend".
QFrame* bar(QWidget* parent, const QString& objectName, int height)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setFixedHeight(height);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Guards g_urlOpener, which is shared by every TForm1 and may be read from any thread through
// openUrl.
QMutex g_openerMutex;
TForm1::UrlOpener g_urlOpener;

} // namespace

// Widgets are built first because registerWithHost passes their pointers to the host, and
// InstallFeatures needs that host; until registerWithHost runs, m_host is null.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(VelunFont(13, true));
    setWindowTitle(kProgramTitle);
    // The starting size; main then shows the window maximized.
    resize(1344, 662);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchBar());
    // Stretch factor 1 gives the tab pages all spare height; the other bars have fixed heights.
    column->addWidget(buildPages(), 1);
    column->addWidget(buildLegend());
    column->addWidget(buildNewsLine());
    setCentralWidget(central);
    buildMenu();
    registerWithHost();
    InstallFeatures(*m_host);

    araedit->setFocus();
}

TForm1::~TForm1() = default;

QWidget* TForm1::buildHeader()
{
    // A 73 px header; its object name makes it the dark slate panel with white labels.
    QFrame* header = bar(this, QStringLiteral("velunHeader"), 73);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 3, 6, 3);

    auto* labels = new QGridLayout;
    labels->setHorizontalSpacing(4);
    labels->setVerticalSpacing(2);
    // Each line has a caption label, named name + "baslik", and a value label named name.
    // fitBannerToRoom finds the first caption by that derived name, so the two must stay in step.
    auto addPair = [&](int line, const QString& caption, QLabel*& value, const QString& name) {
        auto* title = new QLabel(caption, header);
        title->setObjectName(name + QStringLiteral("baslik"));
        title->setProperty("caption", true);
        value = new QLabel(header);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(1); // a long text is cut, it never holds the window wide
        labels->addWidget(title, line, 0, Qt::AlignLeft | Qt::AlignVCenter);
        labels->addWidget(value, line, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    addPair(0, QStringLiteral("Kullanıcı: "), kullanicilbl, QStringLiteral("kullanicilbl"));
    addPair(1, QStringLiteral("Firma: "), cariadilbl, QStringLiteral("cariadilbl"));
    addPair(2, QStringLiteral("Temsilci: "), saticilbl, QStringLiteral("saticilbl"));
    // The value column takes the header's spare width, so the captions stay packed at the left.
    labels->setColumnStretch(1, 1);
    row->addLayout(labels, 1);

    // Registered with the host as the page "RxGIFAnimator1", so the feature that fetches the
    // banner can fill it.
    RxGIFAnimator1 = new BannerArea(header);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    // 409 × 67 when there is room; a narrow window shrinks the banner before the dealer's details.
    RxGIFAnimator1->setFixedHeight(67);
    RxGIFAnimator1->setMinimumWidth(120);
    RxGIFAnimator1->setMaximumWidth(409);
    RxGIFAnimator1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    RxGIFAnimator1->setAlignment(Qt::AlignCenter);
    row->addWidget(RxGIFAnimator1);

    genelbuton = new QToolButton(header);
    genelbuton->setObjectName(QStringLiteral("genelbuton"));
    genelbuton->setIcon(artwork::buttonIcon(artwork::ButtonIcon::Menu));
    genelbuton->setIconSize({40, 40});
    // The whole button opens the menu: a click on the icon itself is what users try first.
    genelbuton->setPopupMode(QToolButton::InstantPopup);
    genelbuton->setFixedHeight(61);
    genelbuton->setMinimumWidth(72);
    row->addWidget(genelbuton);
    return header;
}

QWidget* TForm1::buildSearchBar()
{
    // A 35 px bar holding the search edit, its two buttons, the customer switch, the busy
    // indicators and the rates label.
    QFrame* search = bar(this, QStringLiteral("aramaPanel"), 35);
    auto* row = new QHBoxLayout(search);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);

    auto* searchIcon = new QLabel(search);
    searchIcon->setPixmap(artwork::buttonIcon(artwork::ButtonIcon::Search).pixmap(24, 24));
    row->addWidget(searchIcon);

    araedit = new QLineEdit(search);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    araedit->setFont(VelunFont(20, true));
    ForceUpperCase(araedit, UpperCaseRule::Turkish);
    // Enter runs the same search request as the search button, but without that button's enabled
    // check.
    connect(araedit, &QLineEdit::returnPressed, this, &TForm1::araeditEnter);
    row->addWidget(araedit);

    auto toolButton = [&](const QString& name, artwork::ButtonIcon icon, const QString& hint) {
        auto* button = new QToolButton(search);
        button->setObjectName(name);
        button->setIcon(artwork::buttonIcon(icon));
        button->setIconSize({24, 24});
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setFixedSize(31, 31);
        row->addWidget(button);
        return button;
    };
    SpeedButton2 =
        toolButton(QStringLiteral("SpeedButton2"), artwork::ButtonIcon::Ara, QStringLiteral("Ara"));
    SpeedButton1 =
        toolButton(QStringLiteral("SpeedButton1"), artwork::ButtonIcon::Temizle, QStringLiteral("Temizle"));
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);

    // Hidden until applyCustomerType shows it for customer types whose rules allow choosing
    // another customer.
    musteritus = new QPushButton(artwork::buttonIcon(artwork::ButtonIcon::CariSec),
                                 QStringLiteral("Başka Cari Seç"), search);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setFixedHeight(31);
    musteritus->hide();
    connect(musteritus, &QPushButton::clicked, this, &TForm1::musteritusClick);
    row->addWidget(musteritus);

    // The two arrays pair by index, so adding an indicator needs a pointer and a name at the same
    // position in both.
    BusyIndicator** busy[] = {&gifstokara,   &gifyeniler, &gifkampanyali, &gifduyuru,
                              &gifoncekiler, &gifekstre,  &gifdosyalar,   &gifsanalpos};
    const char* busyNames[] = {"gifstokara",   "gifyeniler", "gifkampanyali", "gifduyuru",
                               "gifoncekiler", "gifekstre",  "gifdosyalar",   "gifsanalpos"};
    for (std::size_t i = 0; i < std::size(busy); ++i) {
        *busy[i] = new BusyIndicator(search);
        (*busy[i])->setObjectName(QString::fromLatin1(busyNames[i]));
        (*busy[i])->hide();
        row->addWidget(*busy[i]);
    }

    // Starts hidden; it is handed to the host as the page "kurlabel".
    kurlabel = new QLabel(search);
    kurlabel->setObjectName(QStringLiteral("kurlabel"));
    kurlabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    kurlabel->setContentsMargins(10, 0, 0, 0);
    kurlabel->hide();
    row->addWidget(kurlabel);
    // The stretch keeps every item packed at the left of the bar.
    row->addStretch(1);
    return search;
}

QWidget* TForm1::buildPages()
{
    sPageControl1 = new PageControl(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    struct Page
    {
        QWidget** member;
        const char* name;
        QString caption;
        artwork::TabIcon icon;
    };
    using artwork::TabIcon;
    // Array order is tab order. Each entry also stores the page widget into its TForm1 member, and
    // registerWithHost lists the same names again.
    const Page pages[] = {
        {&sstoklistesi, "sstoklistesi", kStokListesi, TabIcon::StokListesi},
        {&ssepet, "ssepet", QStringLiteral("Sepet"), TabIcon::Sepet},
        {&sonceki, "sonceki", QStringLiteral("Önceki Siparişler"), TabIcon::OncekiSiparisler},
        {&sccariekstre, "sccariekstre", QStringLiteral("Cari Ekstre"), TabIcon::CariEkstre},
        {&syeniler, "syeniler", QStringLiteral("Yeni Stoklar"), TabIcon::YeniStoklar},
        {&skampanyali, "skampanyali", QStringLiteral("Kampanyalı Stoklar"), TabIcon::KampanyaliStoklar},
        {&sTabSheetduyuru, "sTabSheetduyuru", QStringLiteral("Duyurular"), TabIcon::Duyurular},
        {&sTabbakiyeler, "sTabbakiyeler", QStringLiteral("Bakiyeler"), TabIcon::Bakiyeler},
        {&skredikarti, "skredikarti", QStringLiteral("Sanal Pos"), TabIcon::SanalPos},
        {&tabdosyalar, "tabdosyalar", QStringLiteral("Dosyalar"), TabIcon::Dosyalar},
    };
    for (const Page& page : pages) {
        auto* widget = new QWidget(sPageControl1);
        widget->setObjectName(QString::fromLatin1(page.name));
        sPageControl1->addTab(widget, artwork::tabIcon(page.icon), page.caption);
        *page.member = widget;
    }
    // The current index is set before the signal is connected, so the first selection triggers no
    // hook; showEvent runs the first tab's show hook instead.
    sPageControl1->setCurrentIndex(0);
    connect(sPageControl1, &QTabWidget::currentChanged, this, &TForm1::onCurrentTabChanged);
    return sPageControl1;
}

QWidget* TForm1::buildLegend()
{
    // Also kept as durumPanel.
    QFrame* legend = bar(this, QStringLiteral("velunLegend"), 27);
    durumPanel = legend;
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Durum Açıklaması:    "), legend);
    title->setObjectName(QStringLiteral("durumbaslik"));
    row->addWidget(title);
    // The same icons the stock grids draw for each state.
    const std::pair<int, QString> states[] = {
        {0, QStringLiteral(" Stok mevcut  ")},  {8, QStringLiteral(" Telefon Açınız  ")},
        {2, QStringLiteral(" Yolda  ")},        {5, QStringLiteral(" Tedarik Sürecinde ")},
        {1, QStringLiteral(" Özel Sipariş  ")}, {4, QStringLiteral(" Yok  ")},
    };
    for (const auto& [iconIndex, text] : states) {
        auto* icon = new QLabel(legend);
        icon->setObjectName(QStringLiteral("durumikon%1").arg(iconIndex));
        icon->setPixmap(artwork::stockIconAt(iconIndex).pixmap(kLegendIconSize, kLegendIconSize));
        icon->setFixedSize(kLegendIconSize, kLegendIconSize);
        auto* label = new QLabel(text, legend);
        label->setObjectName(QStringLiteral("durumyazi%1").arg(iconIndex));
        // A minimum width of 1 lets a long caption be cut off instead of widening the window.
        label->setMinimumWidth(1);
        row->addWidget(icon);
        row->addWidget(label);
    }
    row->addStretch(1);
    return legend;
}

QWidget* TForm1::buildNewsLine()
{
    // Also kept as kayanyaziPanel. The inner widget, with 24 px Arial, is handed to the host as
    // the page "kayanyazi".
    QFrame* news = bar(this, QStringLiteral("velunNewsBar"), 40);
    kayanyaziPanel = news;
    auto* row = new QHBoxLayout(news);
    row->setContentsMargins(0, 0, 0, 0);
    kayanyazi = new QWidget(news);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    QFont newsFont(QStringLiteral("Arial"));
    newsFont.setPixelSize(24);
    kayanyazi->setFont(newsFont);
    row->addWidget(kayanyazi);
    return news;
}

void TForm1::buildMenu()
{
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    M1 =
        Genelmenu->addAction(artwork::buttonIcon(artwork::ButtonIcon::Gonder), QStringLiteral("Mail Gönder"));
    M1->setObjectName(QStringLiteral("M1"));
    Genelmenu->addSeparator();
    N4 = Genelmenu->addAction(QStringLiteral("Şifre Değiştirme İsteği"));
    N4->setObjectName(QStringLiteral("N4"));
    Genelmenu->addSeparator();
    websitesi1 = Genelmenu->addAction(QStringLiteral("www."));
    websitesi1->setObjectName(QStringLiteral("websitesi1"));
    Genelmenu->addSeparator();
    G1 = Genelmenu->addAction(artwork::buttonIcon(artwork::ButtonIcon::Kapat), QStringLiteral("Çıkış"));
    G1->setObjectName(QStringLiteral("G1"));
    connect(M1, &QAction::triggered, this, &TForm1::M1Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(websitesi1, &QAction::triggered, this, &TForm1::websitesi1Click);
    connect(G1, &QAction::triggered, this, &TForm1::G1Click);
    genelbuton->setMenu(Genelmenu);
}

void TForm1::registerWithHost()
{
    // The host gets the connection, the result record, the tab control and the search edit. The
    // constructor calls this before FormCreate fills bagc and sbilgi.
    m_host = new FeatureHost(this, bagc, sbilgi, sPageControl1, araedit);
    // Features find these widgets by name, so renaming an entry here cuts the feature off from its
    // page.
    const QList<std::pair<QString, QWidget*>> pages = {
        {u"sstoklistesi"_qs, sstoklistesi}, {u"ssepet"_qs, ssepet},
        {u"sonceki"_qs, sonceki},           {u"sccariekstre"_qs, sccariekstre},
        {u"syeniler"_qs, syeniler},         {u"skampanyali"_qs, skampanyali},
        {u"sTabSheetduyuru"_qs, sTabSheetduyuru}, {u"sTabbakiyeler"_qs, sTabbakiyeler},
        {u"skredikarti"_qs, skredikarti},   {u"tabdosyalar"_qs, tabdosyalar},
        {u"kayanyazi"_qs, kayanyazi},       {u"RxGIFAnimator1"_qs, RxGIFAnimator1}};
    for (const auto& [name, page] : pages)
        m_host->addPage(name, page);
    m_host->addPage(u"kurlabel"_qs, kurlabel); // the exchange rates' label
    // The opening advertisement count: args [n] stores n; the answer is the count held.
    m_host->addCommand(u"_acilisadet"_qs, [this](const QVariantList& args) {
        if (!args.isEmpty())
            _acilisadet = args.first().toInt();
        return QVariant(_acilisadet);
    });
    // "Ara" as the button runs it (nothing while a search runs).
    m_host->addCommand(u"Ara"_qs, [this](const QVariantList&) {
        SpeedButton2Click();
        return QVariant(true);
    });
    // Passed by address, so the features work directly on the window's own dataset members.
    const QList<std::pair<QString, MemDataset*>> datasets = {
        {u"stok"_qs, &stok},           {u"sepet"_qs, &sepet},     {u"kargo"_qs, &kargo},
        {u"ONCEKILER"_qs, &ONCEKILER}, {u"EKSTRE"_qs, &EKSTRE},   {u"YENILER"_qs, &YENILER},
        {u"kampstok"_qs, &kampstok},   {u"duyurular"_qs, &duyurular}, {u"dosyatable"_qs, &dosyatable}};
    for (const auto& [name, dataset] : datasets)
        m_host->addDataset(name, dataset);
    const QList<std::pair<QString, BusyIndicator*>> busy = {
        {u"gifstokara"_qs, gifstokara},   {u"gifyeniler"_qs, gifyeniler}, {u"gifkampanyali"_qs, gifkampanyali},
        {u"gifduyuru"_qs, gifduyuru},     {u"gifoncekiler"_qs, gifoncekiler}, {u"gifekstre"_qs, gifekstre},
        {u"gifdosyalar"_qs, gifdosyalar}, {u"gifsanalpos"_qs, gifsanalpos}};
    for (const auto& [name, indicator] : busy)
        m_host->addBusyIndicator(name, indicator);
}

// Resets the opening advertisement count, then collects this machine's name, user, IP address and
// identifier into a fresh result record.
void TForm1::FormCreate()
{
    _acilisadet = 0;
    // Message dialogs always use font size 15: ShowMessageDialog sets it on every box.
    QGuiApplication::setApplicationDisplayName(kProgramTitle);
    setWindowTitle(kProgramTitle);

    sbilgi = TSonucBilgisi();
    sbilgi.setBilgiSayarAdi(ComputerName());
    sbilgi.setBilgisayarKullanici(WindowsUserName());
    sbilgi.setIcip(LocalIpAddress());
    sbilgi.setBILGISAYARID(MachineId());

    // The connection's server host and port come from the client configuration.
    bagc.Params.setValue(connparam::HostName, config::serverHost());
    bagc.Params.setValue(connparam::Port, config::serverPort());

    websitesi1->setText(QStringLiteral("www.") + config::webHost());

    {
        // The dialog is scoped so that it is destroyed before the window continues. It receives
        // pointers to bagc and sbilgi, so a login can fill them.
        Tgirisform giris(this);
        giris.bagim = &bagc;
        giris.Bilgim = &sbilgi;
        giris.host = m_host; // the customer selection opens through it
        // Any result other than Accepted ends the process with code 0; the return after it keeps
        // the later steps from running.
        if (giris.exec() != QDialog::Accepted) {
            platform::EndProcess(0);
            return;
        }
    }
    // An accepted login whose Disip is blank or only spaces also ends the process.
    if (sbilgi.Disip().trimmed().isEmpty()) {
        platform::EndProcess(0);
        return;
    }
    // The customer type's rules are applied before the startup tasks start.
    applyCustomerType();
    startStartupTasks();
}

void TForm1::applyCustomerType()
{
    // musteriSecimi decides whether the customer switch button is shown, kampanyaliSekmesi decides
    // whether the campaign tab is shown, and the host receives the whole rule set.
    const CustomerTypeRules rules = CustomerTypeRulesFor(sbilgi.MusteriTipi());
    musteritus->setVisible(rules.musteriSecimi);
    sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), rules.kampanyaliSekmesi);
    m_host->applyCustomerType(rules);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitBannerToRoom();
}

// room = header width − (first caption's width + 40) − widest value − menu button width − 30, then
// clamped to 120..409. For example, 1344 − 120 − 400 − 72 − 30 = 722 gives 409, 800 − 120 − 400 −
// 72 − 30 = 178 gives 178, and a negative result gives 120.
void TForm1::fitBannerToRoom()
{
    int details = 0;
    for (const QLabel* value : {kullanicilbl, cariadilbl, saticilbl})
        details = std::max(details, value->sizeHint().width());
    const QWidget* header = RxGIFAnimator1->parentWidget();
    const int captions = header->findChild<QLabel*>(QStringLiteral("kullanicilblbaslik"))->sizeHint().width() + 40;
    const int room = header->width() - captions - details - genelbuton->width() - 30;
    RxGIFAnimator1->setMaximumWidth(std::clamp(room, RxGIFAnimator1->minimumWidth(), 409));
}

void TForm1::writeHeader(const TSonucBilgisi& bilgi)
{
    kullanicilbl->setText(bilgi.ADI());
    cariadilbl->setText(bilgi.CariAdi());
    // The representative line joins the name, phone and email after fixed captions.
    saticilbl->setText(bilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") + bilgi.SaticiTelefon() +
                       QStringLiteral(" email: ") + bilgi.SaticiMail());
    fitBannerToRoom();
}

// Every call builds an independent context with a cloned connection and a copied record, so each
// task owns its own copies.
StartupTaskContext TForm1::startupContext()
{
    // Taken here, on the user-interface thread: the workers then never touch sbilgi or bagc.
    StartupTaskContext context;
    context.host = m_host;
    context.connection = bagc.clone();
    context.bilgi.Kopyala(sbilgi);
    return context;
}

// Task A runs only the banner step. Task B writes the header, then runs its four steps in list
// order. A name that no feature registered is dropped by stepsOf.
void TForm1::startStartupTasks()
{
    // The steps' order is the window's; the features that bring them register them by name.
    static const QStringList kStartupTaskA = {u"BannerREsimAl"_qs};
    static const QStringList kStartupTaskB = {u"KayanYaziAl"_qs, u"AcilisReklamAdetAl"_qs, u"BalonYaz"_qs,
                                              u"KurlariYaz"_qs};
    const auto stepsOf = [this](const QStringList& names) {
        QList<FeatureHost::StartupStep> steps;
        for (const QString& name : names)
            if (FeatureHost::StartupStep step = m_host->startupStep(name))
                steps << step;
        return steps;
    };
    // mutable lets the steps change the context the lambda captured.
    RunTask(this, [context = startupContext(), steps = stepsOf(kStartupTaskA)](TaskState&) mutable {
        for (const FeatureHost::StartupStep& step : steps)
            step(context);
    });
    RunTask(
        this,
        [context = startupContext(), steps = stepsOf(kStartupTaskB)](TaskState&) mutable {
            // The header is written before any of the task's other steps run.
            AnaBilgiAl(context);
            for (const FeatureHost::StartupStep& step : steps)
                step(context);
        },
        [this](TaskState& state) {
            acilisReklamlariGoster();
            if (state.error)
                ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            emit m_host->startupCompleted();
        });
}

// Runs on the task's thread: the header is written on the user-interface thread while this thread
// waits. A missing host, or a host window that is not a TForm1, leaves the header untouched.
void TForm1::AnaBilgiAl(StartupTaskContext& context)
{
    RunOnUiThreadAndWait([&context] {
        if (context.host)
            if (auto* form = qobject_cast<TForm1*>(context.host->window()))
                form->writeHeader(context.bilgi);
    });
}

void TForm1::acilisReklamlariGoster()
{
    // With a count of 0, nothing is opened.
    if (_acilisadet == 0)
        return;
    m_host->run(u"Tacilisreklam"_qs); // the promotions feature's window, when it is there
}

// FormCloseQuery always leaves canClose false, so the close event is always ignored.
void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    const TMsgDlgBtn answer =
        ShowMessageDialog(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbYes);
    // The confirmation's default button is Yes.
    if (answer == TMsgDlgBtn::mbYes)
        platform::EndProcess(0);
    // The process ends on Yes; the window itself never closes, so nothing is torn down around a running load.
    CanClose = false;
}

// A disabled search edit means a search is running, so clearing does nothing then. Otherwise it
// empties the stock list, restores its caption, moves to the stock tab and tells the features.
void TForm1::SpeedButton1Click()
{
    if (!araedit->isEnabled())
        return;
    if (stok.active()) {
        stok.emptyDataSet();
        sPageControl1->setTabText(sPageControl1->indexOf(sstoklistesi), kStokListesi);
    }
    if (sPageControl1->currentWidget() != sstoklistesi)
        sPageControl1->setCurrentWidget(sstoklistesi);
    emit m_host->stockListCleared();
    araedit->clear();
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::musteritusClick()
{
    // Opens the customer selection, then redraws the header from sbilgi and runs the basket
    // refresh command.
    m_host->run(u"Tseccari"_qs);
    writeHeader(sbilgi);
    m_host->run(u"sepet.yenile"_qs);
    if (stok.active())
        stok.emptyDataSet();
    // The stock list is left empty and its caption shows "0=" in front, for the customer now
    // chosen.
    sPageControl1->setTabText(sPageControl1->indexOf(sstoklistesi), QStringLiteral("0=") + kStokListesi);
    sPageControl1->setCurrentWidget(sstoklistesi);
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::SpeedButton2Click()
{
    if (!araedit->isEnabled())
        return;
    araeditEnter();
}

// Only emits the signal; the searching itself is done by whichever features connected to it.
void TForm1::araeditEnter()
{
    emit m_host->searchRequested();
}

void TForm1::M1Click()
{
    m_host->run(u"Tmailform"_qs); // the mail window of the account feature
}

void TForm1::N4Click()
{
    // The request window belongs to the unique_ptr and is destroyed when this method returns after
    // the modal exec.
    const std::unique_ptr<Tkullanicikayit> istek = Tkullanicikayit::Ac(this, bagc, sbilgi);
    istek->exec();
}

void TForm1::websitesi1Click()
{
    openUrl(QUrl(QStringLiteral("http://www.") + config::webHost() + QStringLiteral("/")));
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::G1Click()
{
    // Goes through closeEvent, so the exit confirmation still applies.
    close();
}

void TForm1::onCurrentTabChanged(int index)
{
    QWidget* tab = sPageControl1->widget(index);
    // Selecting the tab that is already shown does nothing, so its hooks run only on a real
    // change.
    if (!m_host || tab == m_shownTab)
        return; // tabs being added while the window is built
    // The old tab's hide hook runs before the new tab's show hook; a tab without a hook is
    // skipped. An index of −1 gives no widget, so only the hide hook runs.
    if (m_shownTab) {
        if (const FeatureHost::TabHook hook = m_host->hideHook(m_shownTab))
            hook();
    }
    m_shownTab = tab;
    if (tab) {
        if (const FeatureHost::TabHook hook = m_host->showHook(tab))
            hook();
    }
}

// Runs the show hook for the first tab on the first show only; after that m_shownTab is set, and
// later shows run no hook.
void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first tab is shown with the window.
    if (!m_shownTab)
        onCurrentTabChanged(sPageControl1->currentIndex());
}

// Returns the opener it replaced so a caller can put it back; an empty opener makes openUrl fall
// back to QDesktopServices.
TForm1::UrlOpener TForm1::setUrlOpener(UrlOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    std::swap(g_urlOpener, opener);
    return opener;
}

// The opener is copied under the lock and called outside it, so an opener can itself call
// setUrlOpener without waiting on the same mutex.
bool TForm1::openUrl(const QUrl& url)
{
    UrlOpener opener;
    {
        QMutexLocker lock(&g_openerMutex);
        opener = g_urlOpener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

} // namespace velun
