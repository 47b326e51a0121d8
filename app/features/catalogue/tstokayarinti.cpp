/*
 * Builds and runs the modal quantity dialog through which a list row is added to the server-side
 * basket, or a basket line is changed there. The constructor lays out three parts: a header of
 * product captions, a picture, and a bottom grid of quantity and money boxes. The event filter and
 * the quantity signals recompute the derived amounts as the user types. inputProblem is the one
 * check shared by acceptIfValid, which keeps the dialog open, and by acceptedLine, which runs it
 * again after exec. AddCommand and ChangeCommand each prepare the dialog from a dataset row,
 * prefill the boxes and run it, then send one SepetEkle or SepetGuncelle call followed by the
 * basket reload.
 */
#include "app/features/catalogue/tstokayarinti.h"

#include "app/kit/featurehost.h"
#include "app/kit/moneyedit.h"
#include "app/kit/utils.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/dataset.h"
#include "client/displayformat.h"
#include "client/servermethods1client.h"
#include "client/streamresult.h"
#include "protocol/baglantiu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velun {
namespace {

// Shared text colour of every caption and of the placeholder picture's second line.
const QColor kSlate(0x43, 0x4C, 0x58);

// The picture the dialog holds until the product's own arrives: the distributor's logo.
QPixmap storedPicture()
{
    QPixmap pm(350, 224);
    pm.fill(QColor(0xF6, 0xF9, 0xFB));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF2, 0x8C, 0x28));
    p.drawText(QRect(0, 40, 350, 100), Qt::AlignCenter, QStringLiteral("VELUN"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(kSlate);
    p.drawText(QRect(0, 140, 350, 40), Qt::AlignCenter, QStringLiteral("OTOMOTİV YEDEK PARÇA"));
    return pm;
}

// A bold caption at a fixed pixel size, so the header (11 px) and the bottom grid (20 px) keep
// their sizes whatever the widget's default font is.
QLabel* caption(const QString& text, int px, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kSlate);
    l->setPalette(pal);
    return l;
}

// A field the dataset lacks gives an empty string rather than an error, so the header still fills
// for a source without, say, MODEL.
QString textOf(const MemDataset& d, int row, QStringView field)
{
    const int c = d.columnIndex(field);
    return c < 0 ? QString() : d.displayText(row, c);
}

QVariant valueOf(const MemDataset& d, int row, QStringView field)
{
    const int c = d.columnIndex(field);
    return c < 0 ? QVariant() : d.value(row, c);
}

// The bounds that the spin box range, quantity() and the message in inputProblem all use.
constexpr int kMinQuantity = 1;
constexpr int kMaxQuantity = 10000;

// The quantity as the box shows it: a whole number written with digits only, else nullopt.
std::optional<int> wholeQuantity(const QString& typed)
{
    // The nine-character cap keeps toInt within int (999999999 fits). Signs and separators fail
    // the digit test, so "-5" or "1.000" give nullopt.
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toInt();
}

// A quantity box that lets every whole number be typed and seen (99999 is not cut to 9999): what is
// out of range is refused when the line is added, with a message, instead of being changed silently.
class QuantitySpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // QSpinBox's own validator calls an out-of-range number such as 99999 Invalid, which would
    // refuse the keystroke. Turning any all-digit or blank text into Intermediate keeps it on
    // screen, while letters stay Invalid.
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State own = QSpinBox::validate(input, pos);
        if (own != QValidator::Invalid)
            return own;
        return wholeQuantity(input) || input.trimmed().isEmpty() ? QValidator::Intermediate : QValidator::Invalid;
    }
};


} // namespace

Tstokayarinti::Tstokayarinti(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    setFixedSize(550, 631);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(97);
    auto* hg = new QGridLayout(header);
    hg->setContentsMargins(12, 6, 12, 6);
    hg->setVerticalSpacing(1);
    // Each caption is paired with the member pointer the loop fills, so the one loop both lays out
    // the five header rows and sets barkod, adi, finishkod, marka and model.
    const QList<std::pair<QString, QLabel**>> pairs = {{QStringLiteral("Barkod:"), &barkod},
                                                      {QStringLiteral("Açıklama:"), &adi},
                                                      {QStringLiteral("Kod:"), &finishkod},
                                                      {QStringLiteral("Marka:"), &marka},
                                                      {QStringLiteral("Model:"), &model}};
    int line = 0;
    for (const auto& [text, target] : pairs) {
        hg->addWidget(caption(text, 11, header), line, 0);
        *target = caption(QString(), 11, header);
        hg->addWidget(*target, line++, 1);
    }
    hg->setColumnStretch(1, 1);
    column->addWidget(header);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // A 1×1 minimum stops a large product picture from raising the label's minimum size inside the
    // fixed-size dialog.
    Image1->setMinimumSize(1, 1);
    // The drawn placeholder stays unless loadPicture later decodes a product picture.
    Image1->setPixmap(storedPicture());
    column->addWidget(Image1, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(190);
    auto* bg = new QGridLayout(bottom);
    bg->setContentsMargins(12, 6, 12, 6);
    // Every money box starts read-only and reports to this dialog's eventFilter, which handles
    // Enter and recomputes on key release; setPricesEditable opens only the price and rate boxes.
    auto money = [&](const QString& name) {
        auto* e = new QLineEdit(bottom);
        e->setObjectName(name);
        QFont f = e->font();
        f.setPixelSize(20);
        e->setFont(f);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(true);
        e->installEventFilter(this);
        return e;
    };
    adet = new QuantitySpinBox(bottom);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setRange(kMinQuantity, kMaxQuantity);
    // Leaving the box with 0 or 99999 shows the nearest allowed quantity, never the previous one.
    adet->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    adet->setValue(1);
    QFont af = adet->font();
    af.setPixelSize(20);
    adet->setFont(af);
    QPalette ap = adet->palette();
    ap.setColor(QPalette::Base, QColor(0xF6, 0xF9, 0xFB));
    adet->setPalette(ap);
    adet->installEventFilter(this);
    birimfiyat = money(QStringLiteral("birimfiyat"));
    indoran = money(QStringLiteral("indoran"));
    MakeMoneyEdit(birimfiyat);
    MakeMoneyEdit(indoran);
    indoran->setFixedWidth(65);
    indtutar = money(QStringLiteral("indtutar"));
    kdvdahiltutar = money(QStringLiteral("kdvdahiltutar"));
    geneltutar = money(QStringLiteral("geneltutar"));
    indirimoran = caption(QStringLiteral("İndirim:"), 20, bottom);
    indirimoran->setObjectName(QStringLiteral("indirimoran"));

    bg->addWidget(caption(QStringLiteral("Adet:"), 20, bottom), 0, 0);
    bg->addWidget(adet, 0, 1, 1, 2);
    bg->addWidget(caption(QStringLiteral("Fiyat:"), 20, bottom), 1, 0);
    bg->addWidget(birimfiyat, 1, 1, 1, 2);
    bg->addWidget(indirimoran, 2, 0);
    bg->addWidget(indoran, 2, 1);
    bg->addWidget(indtutar, 2, 2);
    bg->addWidget(caption(QStringLiteral("KDV Dahil:"), 20, bottom), 3, 0);
    bg->addWidget(kdvdahiltutar, 3, 1, 1, 2);
    bg->addWidget(caption(QStringLiteral("Tutar:"), 20, bottom), 4, 0);
    bg->addWidget(geneltutar, 4, 1, 1, 2);
    auto* buttons = new QVBoxLayout;
    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), bottom);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), bottom);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    // Neither button is auto-default, so Enter presses no button; eventFilter decides what Enter
    // does in each box.
    for (QPushButton* b : {ParcaliTus1, ParcaliTus2}) {
        b->setAutoDefault(false);
        // A click leaves the focus in the quantity box, so the box is read as the user left it.
        b->setFocusPolicy(Qt::TabFocus);
        b->setMinimumSize(130, 60);
        buttons->addWidget(b);
    }
    bg->addLayout(buttons, 0, 3, 5, 1);
    bg->setColumnStretch(2, 1);
    column->addWidget(bottom);

    connect(ParcaliTus1, &QPushButton::clicked, this, &Tstokayarinti::acceptIfValid);
    connect(ParcaliTus2, &QPushButton::clicked, this, &QDialog::reject);
    // Fires for arrow steps and for typed values inside the range, and then resets and recomputes
    // the totals.
    connect(adet, &QSpinBox::valueChanged, this, &Tstokayarinti::quantityChanged);
    // valueChanged stays silent while the typed text is out of range (0, 20000), so the raw text
    // edits are watched as well.
    connect(adet->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this] {
        if (!quantity())
            geneltutar->clear(); // no total for a quantity that cannot be sent
    });
    setTabOrder(adet, birimfiyat);
    adet->setFocus();
}

// Only the unit price and the rate open for editing; the derived amounts stay read-only and are
// written only by recompute and setBoxes.
void Tstokayarinti::setPricesEditable(bool editable)
{
    birimfiyat->setReadOnly(!editable);
    indoran->setReadOnly(!editable);
}

void Tstokayarinti::setMoney(QLineEdit* box, double value)
{
    box->setText(FormatFloat(kMoneyDisplayFormat, value, QLocale()));
}

double Tstokayarinti::moneyValue(const QLineEdit* box) const
{
    // Unreadable text gives 0, so boxes() cannot tell an empty box from a zero; inputProblem and
    // recompute call ReadMoney themselves where that difference matters.
    return ReadMoney(box->text()).value_or(0.0);
}

std::optional<double> Tstokayarinti::quantity() const
{
    // Reads the text, not value(): while 20000 is typed, value() still holds the last valid
    // number, and this must give nullopt instead.
    const std::optional<int> q = wholeQuantity(adet->text());
    if (!q || *q < kMinQuantity || *q > kMaxQuantity)
        return std::nullopt;
    return *q;
}

// The checks run in order (quantity, then price, then rate), and only the first problem is
// reported, with *where set to its box. The price and rate checks are skipped while those boxes
// are read-only.
QString Tstokayarinti::inputProblem(QWidget** where) const
{
    const QLocale locale;
    if (!quantity()) {
        *where = adet;
        // QLocale formats the bounds with the user's group separator, e.g. "10.000" in a Turkish
        // locale.
        return QStringLiteral("Lütfen %1 ile %2 arasında bir miktar giriniz !")
            .arg(locale.toString(kMinQuantity), locale.toString(kMaxQuantity));
    }
    if (!birimfiyat->isReadOnly() && !ReadMoney(birimfiyat->text())) {
        *where = birimfiyat;
        return QStringLiteral("Lütfen geçerli bir birim fiyat giriniz !");
    }
    // An empty rate box is no discount (a campaign item leaves it empty).
    const std::optional<double> rate = indoran->text().trimmed().isEmpty() ? 0.0 : ReadMoney(indoran->text());
    // A rate of 150 is refused, while an empty box counts as 0 and passes.
    if (!indoran->isReadOnly() && (!rate || *rate > 100)) {
        *where = indoran;
        return QStringLiteral("Lütfen 0 ile 100 arasında bir indirim oranı giriniz !");
    }
    return {};
}

// On a problem the dialog stays open. The message is shown, focus moves to the box named by
// inputProblem, and its text is selected so that typing replaces it. The spin box is handled
// separately because it is not a QLineEdit.
void Tstokayarinti::acceptIfValid()
{
    QWidget* where = nullptr;
    const QString problem = inputProblem(&where);
    if (problem.isEmpty()) {
        accept();
        return;
    }
    ShowMessageDialog(problem, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
    where->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(where))
        edit->selectAll();
    else if (auto* box = qobject_cast<QSpinBox*>(where))
        box->selectAll();
}

// When discountLeftEmpty is set, the rate box is left blank rather than showing 0; inputProblem
// reads blank as no discount. kdvlifiyat and the campaign offer are kept as members so that
// boxes() can hand them back to RecomputeQuantityBoxes.
void Tstokayarinti::setBoxes(const QuantityBoxes& b)
{
    setMoney(birimfiyat, b.birimfiyat);
    if (b.discountLeftEmpty)
        indoran->clear();
    else
        setMoney(indoran, b.indoran);
    setMoney(indtutar, b.indtutar);
    setMoney(kdvdahiltutar, b.kdvdahiltutar);
    setMoney(geneltutar, b.geneltutar);
    indirimoran->setText(b.indirimoran);
    kdvlifiyat = b.kdvlifiyat;
    m_campaign = b.campaign;
}

// Rebuilds the boxes from the screen; unreadable money text becomes 0, and the indirimoran caption
// is not read back.
QuantityBoxes Tstokayarinti::boxes() const
{
    QuantityBoxes b;
    b.birimfiyat = moneyValue(birimfiyat);
    b.indoran = moneyValue(indoran);
    b.indtutar = moneyValue(indtutar);
    b.kdvdahiltutar = moneyValue(kdvdahiltutar);
    b.geneltutar = moneyValue(geneltutar);
    b.kdvlifiyat = kdvlifiyat;
    b.campaign = m_campaign;
    return b;
}

// Recalculates from the current boxes. Without a valid quantity the calculation uses 1, so the
// discount and VAT-inclusive boxes still show the amounts for one unit, but the total box is
// cleared.
void Tstokayarinti::recompute()
{
    if (!ReadMoney(birimfiyat->text())) {
        // No amounts from a price that is no amount: an empty box is better than a made-up 0,00.
        for (QLineEdit* box : {indtutar, kdvdahiltutar, geneltutar})
            box->clear();
        return;
    }
    QuantityBoxes b = boxes();
    RecomputeQuantityBoxes(b, kdvoran, quantity().value_or(1), QLocale());
    setMoney(indtutar, b.indtutar);
    setMoney(kdvdahiltutar, b.kdvdahiltutar);
    if (quantity())
        setMoney(geneltutar, b.geneltutar);
    else
        geneltutar->clear();
}

// Sets the total from the stored VAT-inclusive price through ShownTotal, after which recompute
// overwrites it from the price box, or clears it when the price is unreadable.
void Tstokayarinti::quantityChanged()
{
    setMoney(geneltutar, ShownTotal(quantity().value_or(1), kdvlifiyat, QLocale()));
    recompute();
}

// In AddCommand the quantity stays at 1, so valueChanged never fires; this sets the total once the
// dialog appears, after setBoxes has filled kdvlifiyat.
void Tstokayarinti::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setMoney(geneltutar, ShownTotal(quantity().value_or(1), kdvlifiyat, QLocale()));
}

// Runs on every activation, so the quantity is selected again each time the dialog regains focus
// from another window.
void Tstokayarinti::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        adet->selectAll(); // typing replaces the quantity
}

// Enter is consumed in three boxes. In the quantity box it submits; in the price box it moves to
// the rate, and in the rate box back to the price, so Enter never submits from a money box.
bool Tstokayarinti::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == adet) {
            acceptIfValid();
            return true;
        }
        if (enter && watched == birimfiyat) {
            indoran->setFocus();
            indoran->selectAll();
            return true;
        }
        if (enter && watched == indoran) {
            birimfiyat->selectAll();
            birimfiyat->setFocus();
            return true;
        }
    }
    // Recomputing on release rather than press means the box text already holds the typed
    // character.
    if (event->type() == QEvent::KeyRelease &&
        (watched == birimfiyat || watched == indoran || watched == indtutar || watched == kdvdahiltutar ||
         watched == geneltutar))
        recompute();
    return QDialog::eventFilter(watched, event);
}

// A failed connection, an empty result or data that does not decode as JPEG leaves the placeholder
// and m_productPicture false. A picture that decodes is scaled to fit 530×330 with its aspect
// ratio kept.
void Tstokayarinti::loadPicture(ServerConnection& connection, int stokno)
{
    if (!ConnectWithRetry(connection, 1))
        return;
    CloseOnExit closer(connection);
    try {
        TServerMethods1Client proxy(connection.dbxConnection());
        qint64 boy = 0;
        ByteStream stream = proxy.ResimVer5(stokno, boy);
        if (const std::optional<QByteArray> bytes = ReadStreamResult(stream, boy)) {
            QPixmap picture;
            if (picture.loadFromData(*bytes, "JPEG")) {
                Image1->setPixmap(picture.scaled(QSize(530, 330), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                m_productPicture = true;
            }
        }
    } catch (const VelunError& e) {
        // A server error is reported by its class name and message, and the dialog still opens
        // with the placeholder.
        ShowMessageDialog(e.className() + QStringLiteral(": ") + e.message(), TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK},
                          TMsgDlgBtn::mbOK);
    }
}

namespace {

// What an accepted dialog sends: the quantity, the unit price and the discount rate.
struct AcceptedLine
{
    double miktar = 0;
    double fiyat = 0;
    double indirim = 0;
};

// Throwing stops the command before ConnectWithRetry. *quantity() holds a value here because
// inputProblem found no quantity problem.
AcceptedLine acceptedLine(const Tstokayarinti& d)
{
    // The dialog accepts only what passes its checks; a caller that closed it otherwise sends nothing.
    QWidget* where = nullptr;
    const QString problem = d.inputProblem(&where);
    if (!problem.isEmpty())
        throw VelunError(problem);
    return {*d.quantity(), d.moneyValue(d.birimfiyat), d.moneyValue(d.indoran)};
}

// Basket lines name the product in STOKADI, list rows in ADI. The picture is fetched before exec,
// on the same connection the command uses afterwards. Prices are editable only for customer types
// 1 and 2.
void prepare(Tstokayarinti& d, const BasketContext& ctx, const MemDataset& source, int row, bool basketLine, int stokno)
{
    d.loadPicture(*ctx.bagc, stokno);
    d.kdvoran = valueOf(source, row, u"KDV").toDouble();
    d.barkod->setText(textOf(source, row, u"BARKOD"));
    d.adi->setText(textOf(source, row, basketLine ? u"STOKADI" : u"ADI"));
    d.marka->setText(textOf(source, row, u"MARKA"));
    d.finishkod->setText(textOf(source, row, u"FINISHKOD"));
    d.model->setText(textOf(source, row, u"MODEL"));
    const int type = ctx.sbilgi->MusteriTipi();
    d.setPricesEditable(type == 1 || type == 2);
}

} // namespace

// The context holds pointers into the host, so the host must outlive it.
BasketContext BasketContextOf(FeatureHost& host, std::function<void()> reloadBasket)
{
    BasketContext c;
    c.owner = host.window();
    c.bagc = &host.bagc;
    c.sbilgi = &host.sbilgi;
    c.reloadBasket = std::move(reloadBasket);
    return c;
}

void Tstokayarinti::AddCommand(const BasketContext& ctx, MemDataset& source, QuantitySource kind, int stokno)
{
    // recNo counts from 1, so 0 (no current record) gives row -1 and the dialog does not open.
    const int row = source.recNo() - 1; // the source is positioned on the chosen row
    if (row < 0)
        return;
    Tstokayarinti d(ctx.owner);
    prepare(d, ctx, source, row, false, stokno);
    d.setBoxes(PrefillQuantityBoxes(kind, source, row, QLocale()));
    if (d.exec() != QDialog::Accepted)
        return;
    const AcceptedLine line = acceptedLine(d); // before any server call
    // The session info is copied once, so CARINO and Sirano come from the same snapshot.
    const TSonucBilgisi bilgi = *ctx.sbilgi;
    if (!ConnectWithRetry(*ctx.bagc, 1))
        return;
    CloseOnExit closer(*ctx.bagc);
    TServerMethods1Client proxy(ctx.bagc->dbxConnection());
    // KDV is truncated to a whole rate, so 18.0 and 18.9 both send 18. Only a result of 1 triggers
    // the reload; any other result, or a failed connection, leaves the grid unchanged.
    const qint32 result = proxy.SepetEkle(
        bilgi, bilgi.CARINO(), valueOf(source, row, u"STOK_STOKNO").toInt(), valueOf(source, row, u"BARKOD").toString(),
        valueOf(source, row, u"ADI").toString(), line.miktar, std::trunc(valueOf(source, row, u"KDV").toDouble()),
        line.fiyat, line.indirim, bilgi.Sirano(), valueOf(source, row, u"K").toInt());
    if (result == 1 && ctx.reloadBasket)
        ctx.reloadBasket();
}

void Tstokayarinti::ChangeCommand(const BasketContext& ctx, MemDataset& sepet, int sirano)
{
    // locate moves the dataset cursor to the line with this SIRANO; the row used afterwards is
    // that cursor position.
    if (!sepet.locate(QStringLiteral("SIRANO"), sirano))
        return;
    const int row = sepet.recNo() - 1;
    Tstokayarinti d(ctx.owner);
    prepare(d, ctx, sepet, row, true, valueOf(sepet, row, u"STOKNO").toInt());
    d.setBoxes(PrefillQuantityBoxes(QuantitySource::BasketLine, sepet, row, QLocale()));
    // The stored quantity is clamped to the box's range and then truncated: 0 becomes 1, 25000
    // becomes 10000 and 2.7 becomes 2. Setting it fires quantityChanged.
    d.adet->setValue(static_cast<int>(std::clamp(valueOf(sepet, row, u"MIKTAR").toDouble(), 1.0, 10000.0)));
    if (d.exec() != QDialog::Accepted)
        return;
    const AcceptedLine line = acceptedLine(d); // before any server call
    const TSonucBilgisi bilgi = *ctx.sbilgi;
    if (ConnectWithRetry(*ctx.bagc, 1)) {
        CloseOnExit closer(*ctx.bagc);
        TServerMethods1Client proxy(ctx.bagc->dbxConnection());
        // The third argument is 0 here; the line is identified by sirano, the last argument.
        proxy.SepetGuncelle(bilgi, bilgi.CARINO(), 0, valueOf(sepet, row, u"BARKOD").toString(),
                            valueOf(sepet, row, u"STOKADI").toString(), line.miktar,
                            std::trunc(valueOf(sepet, row, u"KDV").toDouble()), line.fiyat, line.indirim, bilgi.Sirano(),
                            sirano);
    }
    // The reload runs even when the connection failed, so the grid shows the server's current
    // basket either way.
    if (ctx.reloadBasket)
        ctx.reloadBasket();
}

} // namespace velun
