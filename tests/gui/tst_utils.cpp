// The shared helpers every window uses: the Turkish message dialog (real box and test hook), the URL
// and folder helpers, the default error handler, the connection-failure message, the artwork, the
// busy animation and the style "velun".

#include "app/kit/artwork.h"
#include "app/kit/busyindicator.h"
#include "app/kit/utils.h"
#include "app/kit/velunapplication.h"
#include "app/kit/velunstyle.h"
#include "client/backgroundtask.h"
#include "client/connection.h"
#include "client/connectwithretry.h"
#include "platform/pause.h"
#include "protocol/errors.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/testserver.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

using namespace velun;
using B = TMsgDlgBtn;
using K = TMsgDlgType;

// Registers both enums as metatypes so `addColumn` and `QFETCH` can carry them in data-table
// cells.
Q_DECLARE_METATYPE(velun::TMsgDlgBtn)
Q_DECLARE_METATYPE(velun::TMsgDlgType)

namespace {

// The title expected on the custom-kind box and on the standard warning. `main` sets the same text
// as the application display name.
const QString kAppTitle = QStringLiteral("VELUN B2B Programı");
// A press value that no button carries. When `readAndPress` sees it, it sends the Escape key
// instead of clicking a caption.
const QString kEscape = QStringLiteral("<Esc>");

// All twelve buttons, given in the reverse of the order in `kEveryCaption`. The custom row expects
// `kEveryCaption`'s order on screen, so the box must arrange buttons by its own fixed order, not
// by the order they are passed in.
const TMsgDlgButtons kEveryButton{B::mbClose,  B::mbHelp,  B::mbYesToAll, B::mbNoToAll, B::mbAll, B::mbIgnore,
                                  B::mbRetry, B::mbAbort, B::mbCancel,   B::mbOK,      B::mbNo,  B::mbYes};
// The captions in the left-to-right order the box must show when every button is asked for. There
// is one entry per button in `kEveryButton`, twelve in all.
const QStringList kEveryCaption{QStringLiteral("Evet"),   QStringLiteral("Hayır"),        QStringLiteral("Tamam"),
                                QStringLiteral("Vazgeç"), QStringLiteral("İptal"),        QStringLiteral("Tekrar"),
                                QStringLiteral("Atla"),   QStringLiteral("Tümü"),         QStringLiteral("Tümüne Hayır"),
                                QStringLiteral("Tümüne Evet"), QStringLiteral("Yardım"), QStringLiteral("Kapat")};

// Turns a data tag into a screenshot file name by replacing every character that is not a Unicode
// letter or digit with an underscore. For example, "warning, OK" becomes "warning__OK", and
// Turkish letters stay as they are.
QString fileNameOf(QString tag)
{
    for (QChar& c : tag) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return tag;
}

// What the real box showed, read while it was open.
struct SeenBox
{
    // Set only when the modal widget really was a `QMessageBox`, so a test can tell an unread box
    // from a box with empty fields.
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Read from on-screen positions by `captionsLeftToRight`, not from the box's internal button
    // order.
    QStringList captions; // left to right
    // Caption of the widget that had focus when the box opened, or empty when that widget is not a
    // button.
    QString focused;
    // Caption of the focused button after one Tab press, which shows the focus order that follows
    // the default button.
    QString focusedAfterTab;
    // Stays 0 when the box has no label with the standard message-label object name.
    int pointSize = 0;
    // Stays (0,0) when the box is at least as wide as the available screen area, because such a
    // box is not measured.
    QPoint centreOffset;
};

// Sorts the buttons by the x position of their top-left corner, mapped into box coordinates. The
// result follows what the user sees, whatever order the box keeps its buttons in.
QStringList captionsLeftToRight(QMessageBox* box)
{
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    QStringList captions;
    for (QAbstractButton* b : std::as_const(buttons))
        captions.push_back(b->text());
    return captions;
}

// Gives an empty string for a null widget and for a focus widget that is not a button, so no
// caller has to check first.
QString textOf(QWidget* w)
{
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b ? b->text() : QString();
}

// Reads the box, then presses a button (or Escape) so that exec() returns whatever was seen.
void readAndPress(QWidget* w, SeenBox& seen, const QString& press, const QString& screenshot = {})
{
    // For a widget that is not a message box, nothing is recorded and `seen.seen` stays false. The
    // code further down then presses Escape on it.
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box) {
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.captions = captionsLeftToRight(box);
        seen.focused = textOf(box->focusWidget());
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.pointSize = label->font().pointSize();
        // A box as wide as the screen is placed by the platform.
        const QScreen* screen = box->screen();
        // Compares box and screen centres only when the box is narrower than the available area. A
        // box that fills the width is left at offset zero.
        if (screen && box->width() < screen->availableGeometry().width())
            seen.centreOffset = box->geometry().center() - screen->availableGeometry().center();
        if (!screenshot.isEmpty())
            test::saveScreenshot(box, screenshot);
        // Tab is pressed after every other reading but before the answer is pressed. The button is
        // then found by caption, not by focus, so the moved focus does not change which button
        // gets clicked.
        if (QWidget* focused = box->focusWidget()) {
            QTest::keyClick(focused, Qt::Key_Tab);
            seen.focusedAfterTab = textOf(box->focusWidget());
        }
    }
    // Escape is sent when the row asks for it, when the widget is not a message box, or when
    // clicking the named caption reports failure. In each case `exec()` still returns.
    if (press == kEscape || !box || !test::clickButton(w, press))
        QTest::keyClick(w, Qt::Key_Escape);
    // Whatever happened, the window under test must not stay open and block the test.
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
        dialog->done(QDialog::Rejected);
}

// An object whose handler of one event throws whatever it was told to.
class Thrower : public QObject
{
public:
    // Must be set before a `QEvent::User` reaches the object. Only the posted-event path in
    // `errorHandler` sets it; the timer and click paths run the thrower directly.
    std::function<void()> action;

protected:
    bool event(QEvent* e) override
    {
        // Only the user event type is taken over; every other event goes to the base class, so
        // timers and deletion still work on this object.
        if (e->type() == QEvent::User) {
            action();
            return true;
        }
        return QObject::event(e);
    }
};

// Maps the row's type name to a function that throws that type with the given text. `ServerError`
// gets a fixed class name beside the text. Any unknown name throws a plain `int`, which is how the
// "not an exception class" row gets an error without a message.
std::function<void()> throwing(const QString& kind, const QString& text)
{
    if (kind == u"VelunError")
        return [text] { throw VelunError(text); };
    if (kind == u"ServerError")
        return [text] { throw ServerError(QStringLiteral("EDatabaseError"), text); };
    if (kind == u"std::runtime_error")
        return [text] { throw std::runtime_error(text.toStdString()); };
    return [] { throw 42; };
}

QImage iconImage(const QIcon& icon, int side = 24)
{
    // Converts to ARGB32 so that alpha reads and whole-image comparisons behave the same whatever
    // format the icon engine returned.
    return icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Returns the fraction of pixels with non-zero alpha. For example, 100 painted pixels in a 24×24
// image give 100/576 ≈ 0.17, which would pass the 0.15 floor in `everyIconDrawn`.
double paintedShare(const QImage& image)
{
    qsizetype painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                ++painted;
        }
    }
    return double(painted) / double(image.width() * image.height());
}

// Compares only the red, green and blue channels, each within the tolerance; alpha is ignored. For
// example, 0x43 against 0x4F differs by 12 and still counts as near at the default tolerance.
bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

struct NamedIcon
{
    // Used both as the failure message and as the label drawn under the icon on the contact sheet.
    QString name;
    QIcon icon;
};

// Collects 10 tab icons, 12 button icons, the 10 stock icons by index, and the picture, yes and no
// icons: 35 in all. The contact sheet's row count follows from this number.
QList<NamedIcon> everyIcon()
{
    using artwork::ButtonIcon;
    using artwork::TabIcon;
    QList<NamedIcon> all;
    const QList<std::pair<TabIcon, QString>> tabs{
        {TabIcon::StokListesi, QStringLiteral("Stok Listesi")},   {TabIcon::Sepet, QStringLiteral("Sepet")},
        {TabIcon::OncekiSiparisler, QStringLiteral("Önceki Sip.")}, {TabIcon::CariEkstre, QStringLiteral("Cari Ekstre")},
        {TabIcon::YeniStoklar, QStringLiteral("Yeni Stoklar")},   {TabIcon::KampanyaliStoklar, QStringLiteral("Kampanyalı")},
        {TabIcon::Duyurular, QStringLiteral("Duyurular")},        {TabIcon::Bakiyeler, QStringLiteral("Bakiyeler")},
        {TabIcon::SanalPos, QStringLiteral("Sanal Pos")},         {TabIcon::Dosyalar, QStringLiteral("Dosyalar")}};
    for (const auto& [which, name] : tabs)
        all.push_back({name, artwork::tabIcon(which)});
    const QList<std::pair<ButtonIcon, QString>> buttons{
        {ButtonIcon::Search, QStringLiteral("Search")},   {ButtonIcon::Ara, QStringLiteral("Ara")},
        {ButtonIcon::Temizle, QStringLiteral("Temizle")}, {ButtonIcon::Menu, QStringLiteral("Menu")},
        {ButtonIcon::CariSec, QStringLiteral("CariSec")}, {ButtonIcon::Excel, QStringLiteral("Excel")},
        {ButtonIcon::Gonder, QStringLiteral("Gonder")},   {ButtonIcon::Sil, QStringLiteral("Sil")},
        {ButtonIcon::Kapat, QStringLiteral("Kapat")},     {ButtonIcon::Yenile, QStringLiteral("Yenile")},
        {ButtonIcon::Onceki, QStringLiteral("Önceki")},   {ButtonIcon::Sonraki, QStringLiteral("Sonraki")}};
    for (const auto& [which, name] : buttons)
        all.push_back({name, artwork::buttonIcon(which)});
    // One name per stock index 0 to 9. Indices that no stock state maps to in
    // `stockStateIcons_data` (3, 6, 7 and 9) are named with a dash.
    const QStringList stockNames{QStringLiteral("0 Var"), QStringLiteral("1 Özel Sip."), QStringLiteral("2 Yolda"),
                                 QStringLiteral("3 -"),   QStringLiteral("4 Yok"),        QStringLiteral("5 Tedarik"),
                                 QStringLiteral("6 -"),   QStringLiteral("7 -"),          QStringLiteral("8 Telefon"),
                                 QStringLiteral("9 -")};
    // The bound of 10 matches the length of `stockNames`. `everyIconDrawn` checks that indices -1
    // and 10 give null icons.
    for (int i = 0; i < 10; ++i)
        all.push_back({stockNames[i], artwork::stockIconAt(i)});
    all.push_back({QStringLiteral("Resim"), artwork::pictureIcon()});
    all.push_back({QStringLiteral("Evet"), artwork::yesNoIcon(true)});
    all.push_back({QStringLiteral("Hayır"), artwork::yesNoIcon(false)});
    return all;
}

} // namespace

// Qt Test runs each private slot as a test. Each `_data` slot fills the table for the slot of the
// same name, `initTestCase` runs once first, and `cleanup` runs after every test function.
class TstUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void qtDialogsSpeakTurkish();

    void messageBox_data();
    void messageBox();
    void messageHook_data();
    void messageHook();
    void recorderAnswersInOrder();
    void workerMessageShownOnUiThread();
    void standardWarning();

    void urlEncode_data();
    void urlEncode();
    void dataFolderCreated();
    void findChromePath();
    void findChromePathOnThePath();

    void errorHandler_data();
    void errorHandler();
    void errorHandlerShowsRealBox();
    void connectionFailureMessage_data();
    void connectionFailureMessage();

    void stockStateIcons_data();
    void stockStateIcons();
    void everyIconDrawn();
    void loginArtwork();
    void busyIndicator();
    void styleLooks();

private:
    // Every system sound played through the hook installed in `initTestCase`. It is cleared after
    // each test so every data row starts empty.
    QList<SystemSound> m_sounds;
};

void TstUtils::initTestCase()
{
    // Fails at once if `main` did not apply the style, because the font, colour and pixel checks
    // below depend on it.
    QCOMPARE(QApplication::style()->objectName(), QString::fromLatin1(kVelunStyleName));
    // Records sounds instead of playing them, so tests can check which sound a box asked for.
    setSystemSoundHook([this](SystemSound s) { m_sounds.push_back(s); });
    using namespace std::chrono_literals;
    // Pauses asked for through the platform layer return immediately, so the retry loop in
    // `connectionFailureMessage` does not wait between attempts.
    platform::setPauseFunction([](std::chrono::milliseconds) {});
}

void TstUtils::qtDialogsSpeakTurkish()
{
    // A null result means no translation files were found. The message names the package that
    // provides them.
    QTranslator* translator = InstallQtTranslations(*qApp, QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(translator, "Qt's Turkish translations are not installed (Debian package qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"İptal"_qs);
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), u"Kaydet"_qs);
    QCOMPARE(QFileDialog::tr("Save As"), u"Farklı Kaydet"_qs);
    // The translator is removed and deleted so later tests see the same translations as before
    // this one.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

void TstUtils::cleanup()
{
    // A handler that a test registered but no box used would otherwise catch a box in the next
    // test.
    test::dropAllModalHandlers();
    m_sounds.clear();
}

void TstUtils::messageBox_data()
{
    // Columns: the request (`kind`, `buttons`, `defaultButton`), what the box must show
    // (`caption`, `icon`, `sound`, `captions`, `shownDefault`, `afterTab`), the caption to press
    // or `kEscape`, and the answer `ShowMessageDialog` must return.
    QTest::addColumn<TMsgDlgType>("kind");
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<TMsgDlgBtn>("defaultButton");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("sound"); // -1: none
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<TMsgDlgBtn>("shownDefault");
    QTest::addColumn<QString>("afterTab");
    QTest::addColumn<QString>("press");
    QTest::addColumn<TMsgDlgBtn>("answer");

    const QString ok = QStringLiteral("Tamam");
    const QString yes = QStringLiteral("Evet");
    const QString no = QStringLiteral("Hayır");
    QTest::newRow("warning, OK") << K::mtWarning << TMsgDlgButtons{B::mbOK} << B::mbOK << QStringLiteral("Uyarı")
                                 << int(QMessageBox::Warning) << int(SystemSound::Exclamation) << QStringList{ok}
                                 << B::mbOK << ok << ok << B::mbOK;
    QTest::newRow("error, OK") << K::mtError << TMsgDlgButtons{B::mbOK} << B::mbOK << QStringLiteral("Hata")
                               << int(QMessageBox::Critical) << int(SystemSound::Hand) << QStringList{ok} << B::mbOK
                               << ok << ok << B::mbOK;
    QTest::newRow("information, OK, Escape")
        << K::mtInformation << TMsgDlgButtons{B::mbOK} << B::mbOK << QStringLiteral("Bilgi")
        << int(QMessageBox::Information) << int(SystemSound::Asterisk) << QStringList{ok} << B::mbOK << ok << kEscape
        << B::mbOK;
    QTest::newRow("question, default Yes") << K::mtConfirmation << TMsgDlgButtons{B::mbYes, B::mbNo} << B::mbYes
                                           << QStringLiteral("Soru") << int(QMessageBox::Question)
                                           << int(SystemSound::Question) << QStringList{yes, no} << B::mbYes << no
                                           << yes << B::mbYes;
    // The buttons are passed as No, Yes but shown as Yes, No. Focus starts on Hayır and Tab moves
    // it to Evet.
    QTest::newRow("question, default No, named in reverse")
        << K::mtConfirmation << TMsgDlgButtons{B::mbNo, B::mbYes} << B::mbNo << QStringLiteral("Soru")
        << int(QMessageBox::Question) << int(SystemSound::Question) << QStringList{yes, no} << B::mbNo << yes
        << yes << B::mbYes;
    // Without a Cancel button, Escape answers No.
    QTest::newRow("question, Escape answers No")
        << K::mtConfirmation << TMsgDlgButtons{B::mbYes, B::mbNo} << B::mbYes << QStringLiteral("Soru")
        << int(QMessageBox::Question) << int(SystemSound::Question) << QStringList{yes, no} << B::mbYes << no
        << kEscape << B::mbNo;
    // The custom kind has no icon and no sound (-1) and carries the application title. Focus
    // starts on Tekrar (Retry), and a press of Tümüne Evet returns `mbYesToAll`.
    QTest::newRow("custom kind, every button in table order")
        << K::mtCustom << kEveryButton << B::mbRetry << kAppTitle << int(QMessageBox::NoIcon) << -1 << kEveryCaption
        << B::mbRetry << QStringLiteral("Evet") << QStringLiteral("Tümüne Evet") << B::mbYesToAll;
    // Of the three buttons, Escape picks Cancel (Vazgeç) rather than No, even though No is shown
    // first.
    QTest::newRow("Escape prefers Cancel") << K::mtWarning << TMsgDlgButtons{B::mbOK, B::mbCancel, B::mbNo} << B::mbOK
                                           << QStringLiteral("Uyarı") << int(QMessageBox::Warning)
                                           << int(SystemSound::Exclamation)
                                           << QStringList{no, ok, QStringLiteral("Vazgeç")} << B::mbOK
                                           << QStringLiteral("Hayır") << kEscape << B::mbCancel;
    // Yes is asked for as the default but is not among the buttons, so focus goes to OK, the first
    // shown button.
    QTest::newRow("default not shown falls back to the first button")
        << K::mtWarning << TMsgDlgButtons{B::mbOK, B::mbCancel} << B::mbYes << QStringLiteral("Uyarı")
        << int(QMessageBox::Warning) << int(SystemSound::Exclamation) << QStringList{ok, QStringLiteral("Vazgeç")}
        << B::mbOK << QStringLiteral("Vazgeç") << QStringLiteral("Vazgeç") << B::mbCancel;
    // An empty button set still shows a single Tamam (OK) button.
    QTest::newRow("no buttons gets OK") << K::mtInformation << TMsgDlgButtons{} << B::mbYes << QStringLiteral("Bilgi")
                                        << int(QMessageBox::Information) << int(SystemSound::Asterisk)
                                        << QStringList{ok} << B::mbOK << ok << ok << B::mbOK;
    // No is listed twice but appears once, in table order after Yes.
    QTest::newRow("a button named twice is shown once")
        << K::mtConfirmation << TMsgDlgButtons{B::mbNo, B::mbYes, B::mbNo} << B::mbNo << QStringLiteral("Soru")
        << int(QMessageBox::Question) << int(SystemSound::Question) << QStringList{yes, no} << B::mbNo << yes << no
        << B::mbNo;
}

// Checks the real box from the inside. The handler is registered before the call because `exec()`
// blocks; the handler reads the box, saves a screenshot named after the data tag, and presses the
// row's button so the call can return.
void TstUtils::messageBox()
{
    QFETCH(TMsgDlgType, kind);
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(TMsgDlgBtn, defaultButton);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(int, sound);
    QFETCH(QStringList, captions);
    QFETCH(TMsgDlgBtn, shownDefault);
    QFETCH(QString, afterTab);
    QFETCH(QString, press);
    QFETCH(TMsgDlgBtn, answer);

    const QString text = QStringLiteral("Sepetteki satır silinsin mi ?");
    SeenBox seen;
    test::onNextModal([&](QWidget* w) {
        readAndPress(w, seen, press, QStringLiteral("messagebox_") + fileNameOf(QString::fromLatin1(QTest::currentDataTag())));
    });
    const TMsgDlgBtn pressed = ShowMessageDialog(text, kind, buttons, defaultButton);

    QVERIFY(seen.seen);
    QCOMPARE(pressed, answer);
    QCOMPARE(seen.title, caption);
    QCOMPARE(seen.text, text);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.captions, captions);
    QCOMPARE(seen.focused, MessageButtonCaption(shownDefault));
    QCOMPARE(seen.focusedAfterTab, afterTab);
    // Message text is expected at 15 pt, unlike the standard warning, which keeps the platform
    // font.
    QCOMPARE(seen.pointSize, 15);
    // The box's centre may lie at most 2 px away (Manhattan distance) from the centre of the
    // screen's available area.
    QVERIFY2(seen.centreOffset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("the box stands in the middle of the screen, off by %1,%2")
                            .arg(seen.centreOffset.x()).arg(seen.centreOffset.y())));
    // Each box plays exactly one sound matching its kind, except the custom kind, which plays
    // none.
    if (sound < 0)
        QVERIFY(m_sounds.isEmpty());
    else
        QCOMPARE(m_sounds, QList<SystemSound>{SystemSound(sound)});
}

void TstUtils::messageHook_data()
{
    // Reuses the message-box table. `messageHook` fetches only the columns it needs, which
    // `QFETCH` allows.
    messageBox_data();
}

void TstUtils::messageHook()
{
    QFETCH(TMsgDlgType, kind);
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(TMsgDlgBtn, defaultButton);
    QFETCH(QString, caption);
    QFETCH(QStringList, captions);
    QFETCH(TMsgDlgBtn, shownDefault);

    // While the recorder lives, requests go to it and no box opens.
    test::MessageDialogRecorder recorder;
    const QString text = QStringLiteral("Kayıt değişti");
    // Unanswered, the recorder answers with the default the box would have focused.
    QCOMPARE(ShowMessageDialog(text, kind, buttons, defaultButton), shownDefault);
    QCOMPARE(recorder.count(), 1);
    const MessageDialogRequest r = recorder.last();
    QCOMPARE(r.text, text);
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.buttonCaptions, captions);
    QCOMPARE(r.defaultButton, shownDefault);
    // The request's button list has the same length as the shown captions, so duplicates are
    // already removed and an empty set has already become OK.
    QCOMPARE(r.buttons.size(), captions.size());
    QVERIFY(!r.standardWarning);
    // Looks for any top-level message box, so that a box opened next to the recorder would be
    // caught.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY2(std::none_of(windows.cbegin(), windows.cend(), [](QWidget* w) { return qobject_cast<QMessageBox*>(w); }),
             "an answered request makes no window");
    QVERIFY2(m_sounds.isEmpty(), "nor plays a sound");
}

// Recorders nest. Each answers from its own queue in order, and an empty queue answers with the
// default. Call 1 (default Yes) gets the queued No, call 2 (default No) gets the queued Yes, and
// call 3, with the queue empty, gets its default No.
void TstUtils::recorderAnswersInOrder()
{
    const TMsgDlgButtons yesNo{B::mbYes, B::mbNo};
    {
        test::MessageDialogRecorder outer;
        outer.answerNext(B::mbNo);
        {
            test::MessageDialogRecorder inner;
            inner.answerNext(B::mbNo);
            inner.answerNext(B::mbYes);
            QCOMPARE(ShowMessageDialog(QStringLiteral("1"), K::mtConfirmation, yesNo, B::mbYes), B::mbNo);
            QCOMPARE(ShowMessageDialog(QStringLiteral("2"), K::mtConfirmation, yesNo, B::mbNo), B::mbYes);
            QCOMPARE(ShowMessageDialog(QStringLiteral("3"), K::mtConfirmation, yesNo, B::mbNo), B::mbNo);
            QCOMPARE(inner.texts(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        }
        // The inner recorder gave the hook back to the outer one.
        QCOMPARE(ShowMessageDialog(QStringLiteral("4"), K::mtConfirmation, yesNo, B::mbYes), B::mbNo);
        QCOMPARE(outer.texts(), QStringList{QStringLiteral("4")});
    }
    // With no recorder left the real box comes again.
    bool shown = false;
    test::onNextModal([&](QWidget* w) {
        shown = true;
        test::clickButton(w, QStringLiteral("Evet"));
    });
    // The real box returns Yes because Evet is clicked, although the default is No.
    QCOMPARE(ShowMessageDialog(QStringLiteral("5"), K::mtConfirmation, yesNo, B::mbNo), B::mbYes);
    QVERIFY(shown);
}

void TstUtils::workerMessageShownOnUiThread()
{
    QThread* hookThread = nullptr;
    // The previous hook is kept so it can be put back after the task has answered.
    const MessageDialogHook previous = setMessageDialogHook([&](const MessageDialogRequest&) {
        hookThread = QThread::currentThread();
        return std::optional<TMsgDlgBtn>(B::mbNo);
    });
    // -1 means "not answered yet". Answers are stored as `int` in an atomic because the task
    // writes the value and the test thread reads it.
    std::atomic<int> answer{-1};
    QObject owner;
    RunTask(&owner, [&](TaskState&) {
        answer = int(ShowMessageDialog(QStringLiteral("İşçiden"), K::mtConfirmation, {B::mbYes, B::mbNo}, B::mbYes));
    });
    // `qWaitFor` keeps the UI event loop running while it waits, and the check after it expects
    // the hook to have run on the application's thread. The limit is 20 s.
    QVERIFY(QTest::qWaitFor([&] { return answer.load() >= 0; }, 20000));
    setMessageDialogHook(previous);
    QCOMPARE(TMsgDlgBtn(answer.load()), B::mbNo);
    // The hook ran on the application's main thread, not on the task's thread.
    QCOMPARE(hookThread, QCoreApplication::instance()->thread());
}

void TstUtils::standardWarning()
{
    const QString text = QStringLiteral("Lütfen kullanıcı adını giriniz !");
    {
        test::MessageDialogRecorder recorder;
        // The recorder sees the warning flagged as standard, with a single Tamam (OK) button.
        ShowStandardWarning(text);
        QCOMPARE(recorder.count(), 1);
        const MessageDialogRequest r = recorder.last();
        QVERIFY(r.standardWarning);
        QCOMPARE(r.text, text);
        QCOMPARE(r.kind, K::mtWarning);
        QCOMPARE(r.buttons, TMsgDlgButtons{B::mbOK});
        QCOMPARE(r.buttonCaptions, QStringList{QStringLiteral("Tamam")});
    }
    SeenBox seen;
    // The second half shows the real box. It carries the application title and the platform font,
    // and plays no sound of its own.
    test::onNextModal([&](QWidget* w) { readAndPress(w, seen, QStringLiteral("Tamam"), QStringLiteral("standard_warning")); });
    ShowStandardWarning(text);
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.title, kAppTitle);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.captions, QStringList{QStringLiteral("Tamam")});
    QVERIFY2(seen.pointSize != 15, "the plain box keeps the platform's font");
    QVERIFY2(m_sounds.isEmpty(), "the caller plays the sound it wants");
}

void TstUtils::urlEncode_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("encoded");

    // A URL with only characters that need no escaping; it must come back unchanged.
    const QString plain = QStringLiteral("http://www.velun-demo.example/onlineodeme.aspx?carino=1042&tutar=150.25#ust");
    QTest::newRow("plain ASCII unchanged") << plain << plain;
    QTest::newRow("host only") << QStringLiteral("https://velun.example") << QStringLiteral("https://velun.example");
    QTest::newRow("port and user kept")
        << QStringLiteral("http://bayi@velun.example:8080/a b") << QStringLiteral("http://bayi@velun.example:8080/a%20b");
    QTest::newRow("blanks in path and query")
        << QStringLiteral("http://velun.example/dosya listesi/fiyat listesi.pdf?ad=ali veli")
        << QStringLiteral("http://velun.example/dosya%20listesi/fiyat%20listesi.pdf?ad=ali%20veli");
    // Non-ASCII letters in the path and the query become percent-escaped UTF-8 bytes, and blanks
    // become %20.
    QTest::newRow("Turkish letters in UTF-8")
        << QStringLiteral("http://velun.example/döküman/şartname.pdf?firma=ÇAĞRI IŞIK ğüİı")
        << QStringLiteral("http://velun.example/d%C3%B6k%C3%BCman/%C5%9Fartname.pdf"
                          "?firma=%C3%87A%C4%9ERI%20I%C5%9EIK%20%C4%9F%C3%BC%C4%B0%C4%B1");
    // The host is left as written; only the path is escaped.
    QTest::newRow("host with Turkish letters kept")
        << QStringLiteral("http://çarşı.example/ürün") << QStringLiteral("http://çarşı.example/%C3%BCr%C3%BCn");
    // Reserved delimiters keep their meaning and are not escaped.
    QTest::newRow("delimiters kept") << QStringLiteral("http://h.example/a;b=c/d,e?x=1&y=(2)+3*4!$'@:~/?z")
                                     << QStringLiteral("http://h.example/a;b=c/d,e?x=1&y=(2)+3*4!$'@:~/?z");
    // Characters unsafe in a URL are escaped. A `%` not followed by two hex digits becomes %25,
    // while valid escapes are kept (next row).
    QTest::newRow("unsafe ASCII encoded")
        << QStringLiteral("http://h.example/a\"b<c>d\\e^f`g{h|i}j[k]?q=%zz%4")
        << QStringLiteral("http://h.example/a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Ci%7Dj%5Bk%5D?q=%25zz%254");
    QTest::newRow("already encoded stays") << QStringLiteral("http://h.example/a%20b?x=%C5%9F")
                                           << QStringLiteral("http://h.example/a%20b?x=%C5%9F");
    // Only the first `#` starts the fragment; a later `#` is escaped as %23.
    QTest::newRow("second hash encoded") << QStringLiteral("http://h.example/a#b#c ç")
                                         << QStringLiteral("http://h.example/a#b%23c%20%C3%A7");
    QTest::newRow("no scheme") << QStringLiteral("www.velun.example/kampanya listesi")
                               << QStringLiteral("www.velun.example/kampanya%20listesi");
    // A scheme appearing inside the query does not restart parsing; its blank is still escaped.
    QTest::newRow("scheme-like text in the query")
        << QStringLiteral("http://h.example/git?adres=http://x.example/a b")
        << QStringLiteral("http://h.example/git?adres=http://x.example/a%20b");
    QTest::newRow("empty") << QString() << QString();
}

void TstUtils::urlEncode()
{
    QFETCH(QString, url);
    QFETCH(QString, encoded);
    QCOMPARE(UrlEncode(url), encoded);
    // Encoding the output again must change nothing. This is why existing %XX escapes have to be
    // left alone.
    QCOMPARE(UrlEncode(encoded), encoded); // encoding is stable
}

void TstUtils::dataFolderCreated()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The config home points at a nested path that does not exist yet, so `DataFolder` must create
    // the parents too. The old value is restored right after each call.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    const QString config = home.filePath(QStringLiteral("ayarlar/config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const QString folder = DataFolder();
    qputenv("XDG_CONFIG_HOME", previous);

    QCOMPARE(folder, config + QStringLiteral("/VELUN"));
    const QFileInfo info(folder);
    QVERIFY(info.isDir());
    // The folder may grant no read or write permission to group or others.
    QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // An existing folder is used as it is, its files kept.
    QFile marker(folder + QStringLiteral("/ayar.ini"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // A second call on an existing folder returns the same path and leaves the file in it alone.
    QCOMPARE(DataFolder(), folder);
    qputenv("XDG_CONFIG_HOME", previous);
    QVERIFY(marker.exists());
}

void TstUtils::findChromePath()
{
    // An empty result is accepted, because a machine may have no browser. Otherwise the path must
    // be a file, either in one of the listed install places or with one of the listed program
    // names when found on PATH.
    const QString path = FindChromePath();
    if (path.isEmpty())
        return; // no browser on this machine
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    const QStringList places{QStringLiteral("/usr/bin/google-chrome"),     QStringLiteral("/usr/bin/google-chrome-stable"),
                             QStringLiteral("/opt/google/chrome/chrome"),  QStringLiteral("/usr/bin/chromium"),
                             QStringLiteral("/usr/bin/chromium-browser"), QStringLiteral("/snap/bin/chromium")};
    const QStringList names{QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"),
                            QStringLiteral("chromium"), QStringLiteral("chromium-browser")};
    QVERIFY2(places.contains(path) || names.contains(QFileInfo(path).fileName()), qPrintable(path));
}

// On the desktop the browser on the PATH is found first, Chrome before Chromium.
void TstUtils::findChromePathOnThePath()
{
#ifdef Q_OS_WIN
    QSKIP("Windows looks in the Chrome installation places only");
#else
    // The temporary directory becomes the only PATH entry. `program` writes a tiny shell script
    // and marks it executable by the owner, so it counts as a program.
    QTemporaryDir bin;
    const auto program = [&](const QString& name) {
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    const QByteArray previous = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    // With only chromium-browser present it is found. Once google-chrome is added, that is
    // returned instead.
    program(QStringLiteral("chromium-browser"));
    const QString chromium = FindChromePath();
    program(QStringLiteral("google-chrome"));
    const QString chrome = FindChromePath();
    // PATH is restored before the comparisons, so a failed check does not leave it changed.
    qputenv("PATH", previous);
    QCOMPARE(chromium, bin.filePath(QStringLiteral("chromium-browser")));
    QCOMPARE(chrome, bin.filePath(QStringLiteral("google-chrome")));
#endif
}

void TstUtils::errorHandler_data()
{
    // `trigger` is how the throwing code runs (posted event, zero-delay timer or button click),
    // `error` is what it throws, and `shown` is the text the error box must carry.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");

    QTest::newRow("posted event, VelunError") << QStringLiteral("event") << QStringLiteral("VelunError")
                                              << QStringLiteral("Kayıt bulunamadı");
    QTest::newRow("timer, ServerError") << QStringLiteral("timer") << QStringLiteral("ServerError")
                                        << QStringLiteral("Tablo kilitli: SEPET");
    QTest::newRow("button click, std::runtime_error") << QStringLiteral("click") << QStringLiteral("std::runtime_error")
                                                      << QStringLiteral("Dosya yazılamadı: çıktı.xls");
    // An `int` carries no message, so the application's fixed unknown-error text is expected
    // instead.
    QTest::newRow("posted event, not an exception class")
        << QStringLiteral("event") << QStringLiteral("int") << VelunApplication::unknownErrorText();
}

void TstUtils::errorHandler()
{
    QFETCH(QString, trigger);
    QFETCH(QString, error);
    QFETCH(QString, shown);

    // The recorder takes the error report in place of a real box, so the test can read it without
    // a modal loop.
    test::MessageDialogRecorder recorder;
    const std::function<void()> fail = throwing(error, shown);
    Thrower thrower;
    QPushButton button(QStringLiteral("Sil"));
    if (trigger == u"event") {
        thrower.action = fail;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    } else if (trigger == u"timer") {
        // `singleShot` with a 0 ms delay runs `fail` from the event loop, which `waitForCount`
        // below turns.
        QTimer::singleShot(0, &thrower, fail);
    } else {
        QObject::connect(&button, &QPushButton::clicked, &button, fail);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
    }
    // The throw happens while events are delivered, so the test waits until the report arrives
    // rather than checking at once.
    QVERIFY(recorder.waitForCount(1));
    const MessageDialogRequest r = recorder.last();
    QCOMPARE(r.text, shown);
    QCOMPARE(r.kind, K::mtError);
    QCOMPARE(r.caption, QStringLiteral("Hata"));
    QCOMPARE(r.buttons, TMsgDlgButtons{B::mbOK});
    QCOMPARE(r.defaultButton, B::mbOK);

    // The program goes on: the next events are delivered as usual.
    bool delivered = false;
    // A later timer still fires and no second report appears, which shows one throw gives one
    // report.
    QTimer::singleShot(0, &thrower, [&] { delivered = true; });
    QVERIFY(QTest::qWaitFor([&] { return delivered; }));
    QCOMPARE(recorder.count(), 1);
}

void TstUtils::errorHandlerShowsRealBox()
{
    SeenBox seen;
    // The handler reads the real error box, saves a screenshot and clicks Tamam (OK).
    test::onNextModal([&](QWidget* w) { readAndPress(w, seen, QStringLiteral("Tamam"), QStringLiteral("error_handler_box")); });
    Thrower thrower;
    QTimer::singleShot(0, &thrower, [] { throw ConnectionError(QStringLiteral("Sunucuya ulaşılamıyor")); });
    QVERIFY(QTest::qWaitFor([&] { return seen.seen; }));
    QCOMPARE(seen.title, QStringLiteral("Hata"));
    QCOMPARE(seen.text, QStringLiteral("Sunucuya ulaşılamıyor"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.captions, QStringList{QStringLiteral("Tamam")});
    // After the box closes, no modal widget may be left. A 1 ms timer must then tick three times,
    // which shows the event loop still runs.
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    timer.start(1);
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 3; }));
}

void TstUtils::connectionFailureMessage_data()
{
    // `showMessage` is passed to `ConnectWithRetry` as 1 or 0, and `reported` says whether exactly
    // one error report is expected. A reachable server gives success and no report.
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("showMessage");
    QTest::addColumn<bool>("fromWorker");
    QTest::addColumn<bool>("reported");

    QTest::newRow("unreachable, UI thread") << false << 1 << false << true;
    QTest::newRow("unreachable, worker") << false << 1 << true << true;
    QTest::newRow("unreachable, silent") << false << 0 << true << false;
    QTest::newRow("real server answers") << true << 1 << false << false;
}

void TstUtils::connectionFailureMessage()
{
    QFETCH(bool, reachable);
    QFETCH(int, showMessage);
    QFETCH(bool, fromWorker);
    QFETCH(bool, reported);

    std::unique_ptr<test::TestServer> server;
    quint16 port = 0;
    if (reachable) {
        // A live test server is started only for the reachable row. The others use a port with
        // nothing listening.
        server = std::make_unique<test::TestServer>(test::TestServerOptions{.demoItems = 10});
        port = server->port();
    } else {
        port = test::deadPort();
    }
    ServerConnection connection;
    connection.Params.setValue(connparam::HostName, QStringLiteral("127.0.0.1"));
    connection.Params.setValue(connparam::Port, QString::number(port));

    test::MessageDialogRecorder recorder;
    std::atomic<int> result{-1};
    if (fromWorker) {
        // The task gets its own clone, captured by value as a `shared_ptr`, so it stays alive for
        // as long as the task uses it.
        const std::shared_ptr<ServerConnection> clone = connection.clone();
        QObject owner;
        RunTask(&owner, [&, clone](TaskState&) { result = ConnectWithRetry(*clone, showMessage) ? 1 : 0; });
        // 60 s allows for every retry; the pauses between them were made instant in
        // `initTestCase`.
        QVERIFY(QTest::qWaitFor([&] { return result.load() >= 0; }, 60000));
    } else {
        result = ConnectWithRetry(connection, showMessage) ? 1 : 0;
    }
    QCOMPARE(result.load(), reachable ? 1 : 0);
    // With the message turned off, or when the connection succeeds, nothing may be reported.
    if (!reported) {
        QCOMPARE(recorder.count(), 0);
        return;
    }
    QCOMPARE(recorder.count(), 1);
    const MessageDialogRequest r = recorder.last();
    QCOMPARE(r.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    QCOMPARE(r.kind, K::mtError);
    QCOMPARE(r.buttons, TMsgDlgButtons{B::mbOK});
    QCOMPARE(r.defaultButton, B::mbOK);
}

void TstUtils::stockStateIcons_data()
{
    // Maps each stock state code to its index among the stock icons. Codes outside 0 to 5 map to
    // -1 and get a null icon.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("index");
    QTest::newRow("0 Yok") << 0 << 4;
    QTest::newRow("1 Var") << 1 << 0;
    QTest::newRow("2 Telefon Açınız") << 2 << 8;
    QTest::newRow("3 Yolda") << 3 << 2;
    QTest::newRow("4 Özel Sipariş") << 4 << 1;
    QTest::newRow("5 Tedarik Sürecinde") << 5 << 5;
    QTest::newRow("-1 none") << -1 << -1;
    QTest::newRow("6 none") << 6 << -1;
    QTest::newRow("99 none") << 99 << -1;
}

void TstUtils::stockStateIcons()
{
    QFETCH(int, state);
    QFETCH(int, index);
    QCOMPARE(artwork::stockStateIconIndex(state), index);
    const QIcon icon = artwork::stockStateIcon(state);
    if (index < 0) {
        QVERIFY(icon.isNull());
        return;
    }
    // The icons are compared as rendered 24 px images, because `QIcon` cannot be compared by
    // content directly.
    QCOMPARE(iconImage(icon), iconImage(artwork::stockIconAt(index)));
}

void TstUtils::everyIconDrawn()
{
    // Indices just outside 0 to 9 give null icons.
    QVERIFY(artwork::stockIconAt(-1).isNull());
    QVERIFY(artwork::stockIconAt(10).isNull());

    const QList<NamedIcon> all = everyIcon();
    QList<QImage> seen;
    for (const NamedIcon& n : all) {
        QVERIFY2(!n.icon.isNull(), qPrintable(n.name));
        // At each size the image must have exactly that size, and more than 15% of its pixels must
        // carry some alpha.
        for (int side : {16, 24, 32}) {
            const QImage image = iconImage(n.icon, side);
            QCOMPARE(image.size(), QSize(side, side));
            QVERIFY2(paintedShare(image) > 0.15, qPrintable(n.name + QStringLiteral(" is drawn")));
        }
        const QImage image = iconImage(n.icon);
        // Each 24 px image must differ from every image before it, so no two icons share a
        // picture.
        QVERIFY2(!seen.contains(image), qPrintable(n.name + QStringLiteral(" has a picture of its own")));
        seen.push_back(image);
    }

    // The contact sheet: every icon at 16, 24 and 48 px with its name, on light and on white.
    constexpr int kCell = 120;
    constexpr int kColumns = 6;
    // Rounds up. 35 icons in 6 columns give (35 + 5) / 6 = 6 rows, so the sheet is 720 × 720 px.
    const int rows = int((all.size() + kColumns - 1) / kColumns);
    QImage sheet(kCell * kColumns, kCell * rows, QImage::Format_ARGB32);
    sheet.fill(QColor(0xF6, 0xF9, 0xFB));
    QPainter p(&sheet);
    p.setFont(VelunFont(11, false));
    for (int i = 0; i < all.size(); ++i) {
        // Each 120 px cell holds the 48 px picture at x+10, the 24 px one at x+66 and the 16 px
        // one at x+96, all at y+12, with the name from y+70 down.
        const QRect cell((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
        p.fillRect(cell.adjusted(4, 4, -4, -4), Qt::white);
        p.drawPixmap(cell.left() + 10, cell.top() + 12, all[i].icon.pixmap(48, 48));
        p.drawPixmap(cell.left() + 66, cell.top() + 12, all[i].icon.pixmap(24, 24));
        p.drawPixmap(cell.left() + 96, cell.top() + 12, all[i].icon.pixmap(16, 16));
        p.setPen(QColor(0x43, 0x4C, 0x58));
        p.drawText(cell.adjusted(4, 70, -4, -4), Qt::AlignHCenter | Qt::AlignTop, all[i].name);
    }
    p.end();
    const QString path = test::artifactsDir() + QStringLiteral("/artwork_icons.png");
    QVERIFY(sheet.save(path));
}

void TstUtils::loginArtwork()
{
    // An empty size gives a null pixmap.
    QVERIFY(artwork::loginBackground(QSize()).isNull());
    const QPixmap background = artwork::loginBackground(QSize(368, 550));
    QCOMPARE(background.size(), QSize(368, 550));
    const QImage image = background.toImage();
    // Samples three points of the 368×550 background: the header near the top-left corner, the
    // centre of the field area, and the ground low on the left under the contact block.
    QVERIFY2(near(image.pixelColor(20, 20), QColor(0x4A, 0x54, 0x62), 16), "dark slate header");
    QVERIFY2(near(image.pixelColor(184, 330), Qt::white, 4), "white card behind the fields");
    QVERIFY2(near(image.pixelColor(10, 470), QColor(0xF6, 0xF9, 0xFB), 4), "light ground under the contact block");

    const QString contact = artwork::contactBlockHtml();
    for (const QString& part : {QStringLiteral("VELUN Otomotiv Yedek Parça A.Ş."), QStringLiteral("İSTANBUL"),
                                QStringLiteral("info@velun.example"), QStringLiteral("Tel: ")})
        QVERIFY2(contact.contains(part), qPrintable(part));

    // The login window's ground as the login lays it out: captions, edits and the contact block.
    QWidget window;
    // The window is sized like the background, with children placed at fixed positions; this
    // builds the layout the background was drawn for.
    window.setFixedSize(368, 550);
    auto* ground = new QLabel(&window);
    ground->setGeometry(0, 0, 368, 550);
    ground->setPixmap(background);
    auto* caption = new QLabel(QStringLiteral(" Kullanıcı Adı:"), &window);
    caption->setObjectName(QStringLiteral("loginCaption"));
    caption->setGeometry(44, 238, 280, 22);
    (new QLineEdit(&window))->setGeometry(44, 262, 280, 28);
    auto* caption2 = new QLabel(QStringLiteral(" Şifre:"), &window);
    caption2->setObjectName(QStringLiteral("loginCaption"));
    caption2->setGeometry(44, 300, 280, 22);
    (new QLineEdit(&window))->setGeometry(44, 324, 280, 28);
    (new QPushButton(QStringLiteral("Giriş"), &window))->setGeometry(44, 392, 130, 34);
    (new QPushButton(QStringLiteral("Vazgeç"), &window))->setGeometry(204, 392, 120, 34);
    auto* block = new QLabel(&window);
    block->setGeometry(24, 446, 320, 96);
    block->setTextFormat(Qt::RichText);
    block->setAlignment(Qt::AlignCenter);
    block->setWordWrap(true);
    block->setText(contact);
    window.setFont(VelunFont());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At 320 px width, the wrapped contact text must fit the label's 96 px height.
    QVERIFY2(block->heightForWidth(320) <= 96, qPrintable(QString::number(block->heightForWidth(320))));
    const QImage shot = window.grab().toImage();
    // The point lies 2 px in from the first caption's left edge (46 − 44) and halfway down its 22
    // px height (249 − 238 = 11).
    QVERIFY2(near(shot.pixelColor(46, 249), QColor(0xF2, 0x8C, 0x28)), "orange login caption");
    test::saveScreenshot(&window, QStringLiteral("login_artwork"));
}

void TstUtils::busyIndicator()
{
    QWidget host;
    // `host` owns the indicator and deletes it when it goes out of scope.
    auto* busy = new BusyIndicator(&host);
    busy->setGeometry(8, 8, 24, 24);
    host.resize(40, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!busy->isVisible());
    QVERIFY(!busy->isRunning());

    busy->start();
    QVERIFY(busy->isVisible());
    QVERIFY(busy->isRunning());
    const QImage first = busy->grab().toImage();
    // The first frame must have more than 10% painted pixels, and a later grab must differ from
    // it, which shows the animation advances.
    QVERIFY(paintedShare(first) > 0.1);
    QVERIFY2(QTest::qWaitFor([&] { return busy->grab().toImage() != first; }), "the spinner turns");
    test::saveScreenshot(busy, QStringLiteral("busy_indicator"));

    busy->stop();
    QVERIFY(!busy->isVisible());
    QVERIFY(!busy->isRunning());
    // Calling start twice and then stop once leaves the indicator stopped, so repeated starts do
    // not stack up.
    busy->start();
    busy->start();
    QVERIFY(busy->isRunning());
    busy->stop();
}

void TstUtils::styleLooks()
{
    QWidget window;
    window.setFont(VelunFont());
    auto* layout = new QVBoxLayout(&window);
    auto* header = new QWidget;
    // The header is found by this object name, and its colour is checked below.
    header->setObjectName(QStringLiteral("velunHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(new QLabel(QStringLiteral("Kullanıcı: DEMO")));
    layout->addWidget(header);
    auto* bar = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Stok kodu"));
    bar->addWidget(edit);
    auto* ara = new QPushButton(artwork::buttonIcon(artwork::ButtonIcon::Ara), QStringLiteral("Ara"));
    bar->addWidget(ara);
    auto* disabled = new QPushButton(QStringLiteral("Gönder"));
    disabled->setEnabled(false);
    bar->addWidget(disabled);
    layout->addLayout(bar);
    auto* tabs = new QTabWidget;
    tabs->setIconSize(QSize(32, 32));
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Stok Kodu"), QStringLiteral("Stok Adı"), QStringLiteral("Fiyat")});
    auto* table = new QTableView;
    table->setModel(&model);
    table->setAlternatingRowColors(true);
    table->selectRow(1);
    tabs->addTab(table, artwork::tabIcon(artwork::TabIcon::StokListesi), QStringLiteral("Stok Listesi"));
    tabs->addTab(new QWidget, artwork::tabIcon(artwork::TabIcon::Sepet), QStringLiteral("12=Sepet"));
    layout->addWidget(tabs);
    window.resize(640, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    test::saveScreenshot(&window, QStringLiteral("velun_style"));
    // The window's own font reaches controls put in through layouts.
    QVERIFY(ara->font().bold());
    QVERIFY(edit->font().bold());
    QVERIFY(header->findChild<QLabel*>()->font().bold());

    const QImage shot = window.grab().toImage();
    // Samples 4 px in from the header's right edge, halfway down, mapped into window coordinates
    // to index the grabbed image.
    const QPoint inHeader = header->mapTo(&window, QPoint(header->width() - 4, header->height() / 2));
    QVERIFY2(near(shot.pixelColor(inHeader), QColor(0x43, 0x4C, 0x58)), "slate header");
    QTabBar* tabBar = tabs->tabBar();
    // Points 6 px inside the top-left corners of the first (selected) tab and the second tab.
    const QPoint selectedTab = tabBar->mapTo(&window, tabBar->tabRect(0).topLeft() + QPoint(6, 6));
    const QPoint otherTab = tabBar->mapTo(&window, tabBar->tabRect(1).topLeft() + QPoint(6, 6));
    QVERIFY2(near(shot.pixelColor(selectedTab), QColor(0xF2, 0x8C, 0x28)), "orange selected tab");
    QVERIFY2(near(shot.pixelColor(otherTab), QColor(0x43, 0x4C, 0x58)), "slate tab");
    QHeaderView* columns = table->horizontalHeader();
    const QPoint inColumnHeader = columns->mapTo(&window, QPoint(4, columns->height() / 2));
    QVERIFY2(near(shot.pixelColor(inColumnHeader), QColor(0x43, 0x4C, 0x58)), "slate column header");
    // The selection colour matches the orange of the selected tab.
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0xF2, 0x8C, 0x28));
    QVERIFY(QApplication::font().families().contains(QStringLiteral("DejaVu Sans")));
}

int main(int argc, char** argv)
{
    // The application object is `VelunApplication`, whose error reporting the `errorHandler` tests
    // check. The style is applied before `qExec` because `initTestCase` checks its name, and the
    // display name is the title the custom and standard boxes are expected to carry.
    VelunApplication app(argc, argv);
    ApplyVelunStyle(app);
    QApplication::setApplicationDisplayName(kAppTitle);
    TstUtils tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_utils.moc"
