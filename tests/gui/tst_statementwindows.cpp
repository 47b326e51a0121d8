// The statement windows against the real server: the dealer's statement with the balance the store
// sums, an invoice with its totals, collections with and without a card receipt, the receipt read back
// as a PDF, and numbers that name nothing.
#include "app/features/account/cariekstre.h"
#include "app/features/account/evrakayrinti.h"
#include "app/kit/featurehost.h"
#include "app/kit/velungrid.h"
#include "app/window/tform1.h"
#include "client/connection.h"
#include "client/dataset.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/mainwindowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace velun;

namespace {

// Runs one prepared statement on the test server's own database connection and binds the values by
// position in list order. Any SQL error aborts the whole test run through qFatal instead of
// failing just one case. The query is returned positioned before its first row.
QSqlQuery sql(test::TestServer& server, const QString& text, const QVariantList& binds = {})
{
    QSqlQuery q(server.database().connection());
    q.prepare(text);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q;
}

// Returns the first column of the first row, or a null QVariant when there is no row. An aggregate
// such as SUM over no rows still returns one row, holding NULL, so toLongLong on it gives 0.
QVariant scalar(test::TestServer& server, const QString& text, const QVariantList& binds = {})
{
    QSqlQuery q = sql(server, text, binds);
    return q.next() ? q.value(0) : QVariant();
}

// Extracts the PDF's text with the external pdftotext program, keeping the layout and writing to
// standard output ("-"). On a 30-second timeout or a nonzero exit it returns a failure message
// instead, which the callers' contains checks then fail on and print.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"pdftotext failed: "_qs + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A movement of the customer by its kind: (movement number, customer).
std::pair<qint32, qint32> movementOfKind(test::TestServer& server, const QString& where)
{
    // The where text is pasted into the SQL unbound, so callers pass fixed conditions on alias h.
    // ORDER BY IDNO LIMIT 1 picks the lowest-numbered match, so repeated runs pick the same row.
    // The {0, 0} result for no match lets callers assert that the number is above 0.
    QSqlQuery q = sql(server, u"SELECT h.IDNO, h.CARINO FROM cari_hareketler h WHERE "_qs + where +
                                  u" ORDER BY h.IDNO LIMIT 1"_qs);
    return q.next() ? std::pair{q.value(0).toInt(), q.value(1).toInt()} : std::pair{0, 0};
}

} // namespace

class TestStatementWindows : public QObject
{
    Q_OBJECT

    test::MainWindowFixture m_gui;
    // Holds the config folder that redirects the documents location. It lives as long as the test
    // object, so the folder stays the same across cases.
    QTemporaryDir m_home;
    QString m_documents;

    test::TestServer& server() { return m_gui.server(); }

private slots:
    // Writes a user-dirs.dirs whose XDG_DOCUMENTS_DIR names a folder inside the temporary home,
    // then points XDG_CONFIG_HOME at its config folder. Qt resolves the documents location from
    // that file, so the receipt PDF is expected under m_documents.
    void initTestCase()
    {
        test::MainWindowFixture::prepareProgram();
        QDir(m_home.path()).mkpath(u"config"_qs);
        m_documents = m_home.filePath(u"Belgeler"_qs);
        QFile dirs(m_home.filePath(u"config/user-dirs.dirs"_qs));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_qs).toUtf8());
    }
    void cleanupTestCase() { test::MainWindowFixture::finishProgram(); }
    void init() { m_gui.startCase(); }
    void cleanup() { m_gui.endCase(); }

    // The statement in the server's order; the last balance is the store's debits less credits.
    void statementBalanceEqualsTheStore()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        TCariEkstre& tab = *form->host()->feature<TCariEkstre>();
        // The spy exists before the show call, so a loadFinished emitted during it is still
        // caught. The first argument of the first emission must be true.
        QSignalSpy finished(&tab, &TCariEkstre::loadFinished);
        tab.sccariekstreShow();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        const MemDataset& ekstre = form->host()->dataset(u"EKSTRE"_qs);
        // The statement must have exactly one row per movement of the logged-in customer, as
        // counted in the store.
        const int carino = form->sbilgi.CARINO();
        QCOMPARE(
            ekstre.rowCount(),
            scalar(server(), u"SELECT COUNT(*) FROM cari_hareketler WHERE CARINO = ?"_qs, {carino}).toInt());
        QVERIFY(ekstre.rowCount() > 3);
        // Sums in kuruş, rounding each debit and credit to cents on its own so floating error
        // cannot add up. For example, a debit of 100.10 and a credit of 30.05 give 10010 - 3005 =
        // 7005.
        const qint64 storeKurus =
            scalar(server(),
                   u"SELECT SUM(CAST(ROUND(BORC * 100) AS INTEGER) - CAST(ROUND(ALACAK * 100) AS INTEGER)) "
                   "FROM cari_hareketler WHERE CARINO = ?"_qs,
                   {carino})
                .toLongLong();
        const int last = ekstre.rowCount() - 1;
        // The running balance of the last row is compared in cents after rounding, so a shown
        // 70.05 must match 7005.
        const double shown = ekstre.value(last, ekstre.columnIndex(u"BAKIYE")).toDouble();
        QCOMPARE(std::llround(shown * 100), storeKurus);
        // The side letter is B when the total is positive, A when it is negative, and a blank at
        // exactly zero.
        const QString side = ekstre.value(last, ekstre.columnIndex(u"D")).toString();
        QCOMPARE(side, storeKurus > 0 ? u"B"_qs : storeKurus < 0 ? u"A"_qs : u" "_qs);
    }

    // An invoice's five totals are those of its lines, to the cent.
    void invoiceTotalsAgreeWithItsLines()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        // Only a sales invoice with at least one line is chosen, so the totals have lines to agree
        // with.
        const auto [idno, carino] = movementOfKind(
            server(),
            u"h.TURADI = 'Satış Faturası' AND EXISTS (SELECT 1 FROM fatura_satirlari s WHERE s.IDNO = h.IDNO)"_qs);
        QVERIFY(idno > 0);
        // The window has no parent and is loaded straight on the main window's connection, not
        // opened through the host.
        Tayrinti_fatura w(nullptr);
        w.Yukle(form->bagc, carino, idno);
        w.Goster();
        QVERIFY(w.fatura.rowCount() > 0);
        const qint64 lines =
            scalar(server(),
                   u"SELECT SUM(CAST(ROUND(STOKHAR_NETTLTUTAR * 100) AS INTEGER) + "
                   "CAST(ROUND(STOKHAR_TLVERGI * 100) AS INTEGER)) FROM fatura_satirlari WHERE IDNO = ?"_qs,
                   {idno})
                .toLongLong();
        // KDVDAHIL is read from the first row of the totals dataset and converted to cents.
        const qint64 total = std::llround(w.alt.value(0, w.alt.columnIndex(u"KDVDAHIL")).toDouble() * 100);
        // The store sum rounds each line's net and tax to cents separately, so the totals may
        // drift by up to one cent per line. With 3 lines, a difference of 3 kuruş still passes.
        QVERIFY2(std::llabs(total - lines) <= w.fatura.rowCount(), "the total strays from its lines");
        // The label is formatted in the current locale with two decimals, so this check holds
        // whatever locale the run uses.
        QCOMPARE(w.valueLabel(u"Genel Toplam:"_qs)->text(),
                 QLocale().toString(static_cast<double>(total) / 100.0, 'f', 2));
    }

    // "PDF Al" only for a card payment; its receipt arrives whole and reads as a receipt.
    void cardReceiptDownloads()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        // A card payment is a movement that has a row in sanalpos_odemeler. The cash collection
        // below is a Tahsilat movement that has none.
        const auto [card, cardCustomer] =
            movementOfKind(server(), u"EXISTS (SELECT 1 FROM sanalpos_odemeler p WHERE p.IDNO = h.IDNO)"_qs);
        const auto [cash, cashCustomer] = movementOfKind(
            server(), u"h.TURADI = 'Tahsilat' AND NOT EXISTS (SELECT 1 FROM sanalpos_odemeler p WHERE "
                      "p.IDNO = h.IDNO)"_qs);
        Q_UNUSED(cardCustomer);
        Q_UNUSED(cashCustomer);
        QVERIFY(card > 0 && cash > 0);
        {
            Tayrinti_tahsilat w(nullptr);
            w.con = &form->bagc;
            w.Yukle(cash);
            w.Goster();
            QVERIFY(w.TAH.rowCount() > 0);
            QVERIFY(w.belgeyaz->isHidden());
        }
        Tayrinti_tahsilat w(nullptr);
        w.con = &form->bagc;
        w.Yukle(card);
        w.Goster();
        // sirano is the card payment's number, and it also names the PDF file checked below.
        QVERIFY(w.sirano > 0);
        QVERIFY(!w.belgeyaz->isHidden());
        QStringList opened;
        // Replacing the opener records the path instead of launching a viewer.
        w.openFile = [&](const QString& path) { opened << path; };
        w.belgeyazClick();
        // The receipt is expected as sanalposodeme<sirano>.pdf in the documents folder set up in
        // initTestCase. For example, sirano 12 gives sanalposodeme12.pdf.
        const QString path = QDir(m_documents).filePath(u"sanalposodeme%1.pdf"_qs.arg(w.sirano));
        QCOMPARE(opened, QStringList{path});
        const QString text = pdfText(path);
        QVERIFY2(text.contains(u"Sanal POS Ödeme Dekontu"_qs), qPrintable(text.left(300)));
        // Only the masked digit groups are looked for; no card digits are checked.
        QVERIFY2(text.contains(u"**** **** ****"_qs), qPrintable(text.left(600)));
    }

    // Numbers that name nothing: empty tables and no receipt, never an error.
    void unknownNumbersShowNothing()
    {
        auto form = m_gui.mainWindow(test::User::dealer());
        // Records every message box for the whole case, which must end with none shown.
        test::MessageDialogRecorder dialogs;
        Tayrinti_fatura invoice(nullptr);
        invoice.Yukle(form->bagc, form->sbilgi.CARINO(), 987654);
        invoice.Goster();
        QCOMPARE(invoice.fatura.rowCount(), 0);
        Tayrinti_tahsilat collection(nullptr);
        collection.con = &form->bagc;
        collection.Yukle(987654);
        collection.Goster();
        QCOMPARE(collection.TAH.rowCount(), 0);
        QCOMPARE(collection.sirano, 0);
        QVERIFY(collection.belgeyaz->isHidden());
        QCOMPARE(dialogs.count(), 0);
    }
};

QTEST_MAIN(TestStatementWindows)
#include "tst_statementwindows.moc"
