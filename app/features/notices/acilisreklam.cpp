/*
 * Builds and runs the opening advertisement dialog. It has a title, a picture label that fits its
 * image and reports clicks, and a bottom row with previous and next buttons, a busy indicator, the
 * position text and a close button. Ac clones the connection and starts loading position 1. Each
 * load runs a worker that fetches the count and one advertisement, and the completion fills the
 * labels and picture on the window. m_loading holds from a load's start to its completion, and
 * page() drops requests in between. Keys reach FormKeyDown directly and through an event filter on
 * every child widget.
 */
#include "app/features/notices/acilisreklam.h"

#include "app/kit/artwork.h"
#include "app/kit/busyindicator.h"
#include "app/kit/utils.h"
#include "app/kit/velunstyle.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "client/servermethods1client.h"
#include "protocol/mobilstokunit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velun {
namespace {

// What one load brings back; filled on the worker, shown by the completion.
struct ReklamYuku
{
    bool loaded = false; // the count and the advertisement both came
    qint32 adet = 0;
    QString baslik;
    QString arama;
    QImage resim;
};

} // namespace

// --- ReklamResmi --------------------------------------------------------------------------------

void ReklamResmi::setPicture(const QImage& picture)
{
    m_picture = picture;
    fit();
}

// Only scales down, keeping the shape, and only when the label has a size and the picture is
// larger in either direction. For example, 1200×800 in a 600×300 label becomes 450×300, while
// 300×200 stays as it is.
void ReklamResmi::fit()
{
    // A null picture empties the label, so a position without an advertisement shows nothing.
    if (m_picture.isNull()) {
        clear();
        return;
    }
    QSize size = m_picture.size();
    if (!this->size().isEmpty() && (size.width() > width() || size.height() > height()))
        size.scale(this->size(), Qt::KeepAspectRatio);
    setPixmap(QPixmap::fromImage(m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ReklamResmi::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A click counts only when the left button is released inside the label, so dragging off the
    // picture cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ReklamResmi::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Refits on every resize, since the shown pixmap was made for the label's size at that moment.
    fit();
}

// --- Tacilisreklam ------------------------------------------------------------------------------

Tacilisreklam::Tacilisreklam(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("acilisreklam"));
    setFont(VelunFont(11, false));
    resize(606, 480);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 0, 3, 0);
    column->setSpacing(0);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setContentsMargins(0, 10, 0, 10);
    Label1->setFont(VelunFont(15, true));
    Label1->setWordWrap(true);
    column->addWidget(Label1);

    cxImage1 = new ReklamResmi(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setAlignment(Qt::AlignCenter);
    cxImage1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cxImage1->setCursor(Qt::PointingHandCursor);
    cxImage1->setFocusPolicy(Qt::NoFocus);
    cxImage1->setAutoFillBackground(true);
    QPalette white = cxImage1->palette();
    white.setColor(QPalette::Window, Qt::white);
    cxImage1->setPalette(white);
    connect(cxImage1, &ReklamResmi::clicked, this, &Tacilisreklam::cxImage1Click);
    column->addWidget(cxImage1, 1);

    Panel1xx = new QFrame(this);
    Panel1xx->setObjectName(QStringLiteral("Panel1xx"));
    Panel1xx->setFrameShape(QFrame::NoFrame);
    Panel1xx->setFixedHeight(41);
    auto* row = new QHBoxLayout(Panel1xx);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(4);
    // Both paging buttons differ only in name and icon; neither takes focus, so keys stay with the
    // window.
    const auto arrow = [this, row](const QString& name, artwork::ButtonIcon icon) {
        auto* button = new QToolButton(Panel1xx);
        button->setObjectName(name);
        button->setIcon(artwork::buttonIcon(icon));
        button->setIconSize({28, 28});
        button->setFixedSize(49, 35);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        return button;
    };
    Button1 = arrow(QStringLiteral("Button1"), artwork::ButtonIcon::Onceki);
    Button2 = arrow(QStringLiteral("Button2"), artwork::ButtonIcon::Sonraki);
    connect(Button1, &QToolButton::clicked, this, &Tacilisreklam::Button1Click);
    connect(Button2, &QToolButton::clicked, this, &Tacilisreklam::Button2Click);
    gifstokara = new BusyIndicator(Panel1xx);
    gifstokara->setObjectName(QStringLiteral("gifstokara"));
    gifstokara->hide();
    row->addWidget(gifstokara);
    Label2 = new QLabel(Panel1xx);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    row->addWidget(Label2, 1);
    Button1xxx =
        new QPushButton(artwork::buttonIcon(artwork::ButtonIcon::Kapat), QStringLiteral("Kapat"), Panel1xx);
    Button1xxx->setObjectName(QStringLiteral("Button1xxx"));
    Button1xxx->setFixedSize(131, 35);
    Button1xxx->setFocusPolicy(Qt::NoFocus);
    // Not auto-default, so it is never picked as the dialog's default button.
    Button1xxx->setAutoDefault(false);
    connect(Button1xxx, &QPushButton::clicked, this, &Tacilisreklam::Button1xxxClick);
    row->addWidget(Button1xxx);
    column->addWidget(Panel1xx);

    // Key preview: the window sees every key before its controls do.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

Tacilisreklam::~Tacilisreklam() = default;

std::unique_ptr<Tacilisreklam> Tacilisreklam::Ac(QWidget* AOwner, const ServerConnection& _c,
                                                 const TSonucBilgisi& _b)
{
    auto window = std::make_unique<Tacilisreklam>(AOwner);
    // The clone is held by a shared pointer so that the background task's lambda can keep its own
    // reference to it.
    window->con = std::shared_ptr<ServerConnection>(_c.clone().release());
    window->bilgi.Kopyala(_b);
    // Positions count from 1; the worker asks the server for one less.
    window->sirasi = 1;
    window->REsimGoster(window->sirasi);
    return window;
}

void Tacilisreklam::REsimGoster(int i)
{
    // Disables paging and starts the indicator until the completion undoes both; meanwhile
    // m_loading makes page() ignore presses.
    m_loading = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    gifstokara->start();

    RunTask(
        this,
        [connection = con, i](TaskState& state) {
            if (!ConnectWithRetry(*connection, 1))
                return; // the message is shown; the window keeps what it had
            CloseOnExit closer(*connection);
            TServerMethods1Client proxy(connection->dbxConnection());
            auto yuk = std::make_shared<ReklamYuku>();
            yuk->adet = proxy.AcilisReklamAdet();
            const std::optional<TAcilisEkran> ekran = proxy.AcilisREklamVer(i - 1); // counted from 0 there
            // No advertisement at this position (a null record): an empty title and picture, and no
            // search key, so that a click only closes the window.
            if (ekran) {
                yuk->baslik = ekran->Baslik();
                yuk->arama = ekran->Arama();
                // Bytes that are no picture leave the picture empty; a text that is not hexadecimal throws.
                yuk->resim = QImage::fromData(DecodePictureText(ekran->Resim()));
            }
            yuk->loaded = true;
            state.payload = std::move(yuk);
        },
        [this](TaskState& state) {
            // A failed connection returns with neither payload nor error, so nothing is replaced,
            // no second message appears and loadFinished reports false.
            if (!state.error && state.payload.has_value()) {
                const auto yuk = std::any_cast<std::shared_ptr<ReklamYuku>>(state.payload);
                adet = yuk->adet;
                Label1->setText(yuk->baslik);
                // QLabel repaints only inside its margins, where the dot of an İ does not stay.
                Label1->update();
                cxImage1->setPicture(yuk->resim);
                arama = yuk->arama;
                // Written from the freshly fetched count, so the total follows the server's
                // current number of advertisements.
                writePosition();
            }
            // Re-enabled in every case, after an error too, so the user can try another position.
            Button1->setEnabled(true);
            Button2->setEnabled(true);
            gifstokara->stop();
            m_loading = false;
            if (state.error)
                ShowMessageDialog(kConnectionFailedMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                                  TMsgDlgBtn::mbOK);
            emit loadFinished(!state.error && state.payload.has_value());
        });
}

void Tacilisreklam::writePosition()
{
    Label2->setText(QString::number(sirasi) + QStringLiteral(" / ") + QString::number(adet));
}

void Tacilisreklam::page(int delta)
{
    if (m_loading)
        return; // one load at a time: a request during a load is dropped
    // Stops at the ends: at position 1 previous does nothing, and at position adet next does
    // nothing. For example, with adet 5 and sirasi 5, Right is ignored.
    if (delta < 0 && sirasi == 1)
        return;
    if (delta > 0 && sirasi == adet)
        return;
    // The position moves at once and the label shows it before the load ends; the completion
    // writes it again with the fetched count.
    sirasi += delta;
    REsimGoster(sirasi);
    writePosition();
}

void Tacilisreklam::Button1Click()
{
    page(-1);
}

void Tacilisreklam::Button2Click()
{
    page(+1);
}

void Tacilisreklam::Button1xxxClick()
{
    done(kKapat);
}

void Tacilisreklam::cxImage1Click()
{
    // A click leads somewhere only when the search key has non-blank text; otherwise it closes
    // like Kapat.
    done(arama.trimmed().isEmpty() ? kKapat : kAc);
}

void Tacilisreklam::FormKeyDown(QKeyEvent* event)
{
    // Accepted in every case: Left and Right page, and any other key, Escape included, closes with
    // kKapat.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Left:
        Button1Click();
        break;
    case Qt::Key_Right:
        Button2Click();
        break;
    default:
        done(kKapat);
        break;
    }
}

void Tacilisreklam::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
}

bool Tacilisreklam::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on widgets are taken, and only while the dialog is visible. Returning true
    // keeps them from the child, so each key is handled once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        FormKeyDown(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velun
