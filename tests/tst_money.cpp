// Money as people read it and as the client computes it, under Turkish, English and C number settings,
// whatever the C library's own number settings (LC_NUMERIC) are at the time.
#include "catalogue/quantitymath.h"
#include "server/displayformat.h"

#include <QTest>

#include <clocale>

using namespace velun;

namespace {

// Fixed languages and countries rather than the system's, so the expected strings hold on any
// machine.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Sets the C library's number settings for one scope, as a Qt application does from LANG.
class CNumericLocale
{
public:
    // m_previous is declared before m_ok, so it copies the current name before the second
    // setlocale call can overwrite the string the first one returned.
    explicit CNumericLocale(const char* name)
        : m_previous(std::setlocale(LC_NUMERIC, nullptr)), m_ok(std::setlocale(LC_NUMERIC, name) != nullptr)
    {
    }
    // Restores the earlier setting even when switching failed.
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_previous;
    bool m_ok;
};

// The Turkish C settings use a comma as decimal point and "C" a dot, so code that reads the C
// library's number settings gives different results under the two and fails one pass.
const char* const kCLibraryLocales[] = {"tr_TR.UTF-8", "C"};

} // namespace

class TstMoney : public QObject
{
    Q_OBJECT

private slots:
    void turkishNumbersAreInstalled();
    void formatted_data();
    void formatted();
    void rounded_data();
    void rounded();
    void quantityDialogExamples();
};

void TstMoney::turkishNumbersAreInstalled()
{
    // Without the generated locale the C library silently stays in "C" and the faults below hide.
    CNumericLocale turkish("tr_TR.UTF-8");
    QVERIFY2(turkish.ok(), "the tr_TR.UTF-8 locale is not generated on this machine (locale-gen)");
    // localeconv shows what setlocale installed; a comma proves the Turkish settings took effect.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
}

void TstMoney::formatted_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("turkish");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("c");

    QTest::newRow("list price") << 914.61 << u"914,61"_qs << u"914.61"_qs << u"914.61"_qs;
    QTest::newRow("thousands") << 1031.01 << u"1.031,01"_qs << u"1,031.01"_qs << u"1,031.01"_qs;
    QTest::newRow("whole") << 10.0 << u"10,00"_qs << u"10.00"_qs << u"10.00"_qs;
    QTest::newRow("grand total") << 1234.56 << u"1.234,56"_qs << u"1,234.56"_qs << u"1,234.56"_qs;
    QTest::newRow("below one") << 0.5 << u"0,50"_qs << u"0.50"_qs << u"0.50"_qs;
    QTest::newRow("zero") << 0.0 << u"0,00"_qs << u"0.00"_qs << u"0.00"_qs;
    // The double nearest 2.675 lies just below it, so a plain binary rounding would give 2.67; the
    // row demands 2.68.
    QTest::newRow("half away from zero") << 2.675 << u"2,68"_qs << u"2.68"_qs << u"2.68"_qs;
    QTest::newRow("negative millions") << -1234567.891 << u"-1.234.567,89"_qs << u"-1,234,567.89"_qs
                                       << u"-1,234,567.89"_qs;
    // Rounding carries across the million and adds a digit group: 1.000.000,00 in Turkish.
    QTest::newRow("carry into a new group") << 999999.995 << u"1.000.000,00"_qs << u"1,000,000.00"_qs
                                            << u"1,000,000.00"_qs;
    QTest::newRow("tiny") << 0.004 << u"0,00"_qs << u"0.00"_qs << u"0.00"_qs;
}

void TstMoney::formatted()
{
    QFETCH(double, value);
    QFETCH(QString, turkish);
    QFETCH(QString, english);
    QFETCH(QString, c);
    // Every row runs under both C library settings; QVERIFY2 stops the row if a setting cannot be
    // installed.
    for (const char* cLocale : kCLibraryLocales) {
        CNumericLocale numeric(cLocale);
        QVERIFY2(numeric.ok(), cLocale);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, kTurkish), turkish);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, kEnglish), english);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, QLocale::c()), c);
    }
}

void TstMoney::rounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // 33.33 * 15 / 100 is 4.9995 in decimal but may fall just below it in binary; the expected 5.0
    // needs it rounded up.
    QTest::newRow("33.33 at 15 %") << 33.33 * 15 / 100 << 5.0;
    QTest::newRow("half up") << 2.675 << 2.68;
    QTest::newRow("half away from zero, negative") << -2.675 << -2.68;
    // The double for 1.005 is just below 1.005; the row expects 1.01, the value as written.
    QTest::newRow("1.005 as written") << 1.005 << 1.01;
    QTest::newRow("below one") << 0.125 << 0.13;
    QTest::newRow("negative below one") << -0.005 << -0.01;
    QTest::newRow("thousands") << 1031.014 << 1031.01;
    QTest::newRow("millions") << 1234567.891 << 1234567.89;
    // 1234.56 * 1.2 = 1481.472, so 1481.47 keeps two decimals.
    QTest::newRow("basket tax") << 1234.56 * 1.2 << 1481.47;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TstMoney::rounded()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    for (const char* cLocale : kCLibraryLocales) {
        CNumericLocale numeric(cLocale);
        QVERIFY2(numeric.ok(), cLocale);
        // QLocale::system() joins here, so rounding must not depend on the machine's own locale
        // either.
        for (const QLocale& locale : {kTurkish, kEnglish, QLocale::c(), QLocale::system()})
            QCOMPARE(RoundMoney2(value, locale), expected);
    }
}

void TstMoney::quantityDialogExamples()
{
    // Unit price 100.00, 10 %, VAT 20 %, 3 pieces: 90.00, 108.00, 324.00; 33.33 at 15 %: 28.33.
    for (const char* cLocale : kCLibraryLocales) {
        CNumericLocale numeric(cLocale);
        for (const QLocale& locale : {kTurkish, kEnglish, QLocale::c()}) {
            QuantityBoxes b;
            b.birimfiyat = 100;
            b.indoran = 10;
            RecomputeQuantityBoxes(b, 20, 3, locale);
            QCOMPARE(b.indtutar, 90.0);
            QCOMPARE(b.kdvdahiltutar, 108.0);
            QCOMPARE(b.geneltutar, 324.0);
            b.birimfiyat = 33.33;
            b.indoran = 15;
            // 33.33 less 15 % is 28.3305, which must show as 28.33.
            RecomputeQuantityBoxes(b, 20, 1, locale);
            QCOMPARE(b.indtutar, 28.33);
            // 3 × 1031.01 = 3093.03.
            QCOMPARE(ShownTotal(3, 1031.01, locale), 3093.03);
        }
    }
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
