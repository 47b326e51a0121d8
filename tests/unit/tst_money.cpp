// Money as people read it and as the client computes it, under Turkish, English and C number settings,
// whatever the C library's own number settings (LC_NUMERIC) are at the time.
#include "app/features/catalogue/quantitymath.h"
#include "app/kit/moneyedit.h"
#include "client/displayformat.h"

#include <QTest>
#include <clocale>

using namespace velun;

namespace {

// The Qt locales money is shown and read in; every check below pairs them with each C library
// setting in kCLibraryLocales, so the separators must come from these Qt locales alone and never
// from LC_NUMERIC.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Sets the C library's number settings for one scope, as a Qt application does from LANG.
class CNumericLocale
{
public:
    // The current setting is copied into m_previous before the new one is set, because the string
    // setlocale returns may be overwritten by the next setlocale call; if the name is not
    // installed, setlocale returns null, m_ok is false and the setting stays as it was.
    explicit CNumericLocale(const char* name)
        : m_previous(std::setlocale(LC_NUMERIC, nullptr)), m_ok(std::setlocale(LC_NUMERIC, name) != nullptr)
    {
    }
    // Restores the saved setting when the scope ends, including when a failed QCOMPARE returns
    // from the test early.
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }
    // Copying is forbidden because each copy would restore the setting again when destroyed.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_previous;
    bool m_ok;
};

// Under "tr_TR.UTF-8" the C library's decimal point is a comma (the check at 325), and under "C"
// it is a point, so code that converts through the C library gives different text under the two.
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
    void readMoney_data();
    void readMoney();
};

// Fails when the Turkish C locale cannot be set; otherwise the other tests would pass while
// running twice under "C".
void TstMoney::turkishNumbersAreInstalled()
{
    // Without the generated locale the C library silently stays in "C" and the faults below hide.
    CNumericLocale turkish("tr_TR.UTF-8");
    QVERIFY2(turkish.ok(), "the tr_TR.UTF-8 locale is not generated on this machine (locale-gen)");
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
}

// Each row gives one value and its expected text per Qt locale. The double nearest 2.675 is
// slightly below it, yet "2,68" is expected, and 999999.995 must carry into a seventh digit with a
// new group.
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
    QTest::newRow("half away from zero") << 2.675 << u"2,68"_qs << u"2.68"_qs << u"2.68"_qs;
    QTest::newRow("negative millions") << -1234567.891 << u"-1.234.567,89"_qs << u"-1,234,567.89"_qs
                                       << u"-1,234,567.89"_qs;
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
    // If a C locale cannot be set, QVERIFY2 ends the row and reports that locale's name.
    for (const char* cLocale : kCLibraryLocales) {
        CNumericLocale numeric(cLocale);
        QVERIFY2(numeric.ok(), cLocale);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, kTurkish), turkish);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, kEnglish), english);
        QCOMPARE(FormatFloat(kMoneyDisplayFormat, value, QLocale::c()), c);
    }
}

// Values are computed in double before rounding: 33.33 * 15 / 100 is about 4.9995 and must become
// 5.0, and 1234.56 * 1.2 is about 1481.472 and must become 1481.47.
void TstMoney::rounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("33.33 at 15 %") << 33.33 * 15 / 100 << 5.0;
    QTest::newRow("half up") << 2.675 << 2.68;
    QTest::newRow("half away from zero, negative") << -2.675 << -2.68;
    QTest::newRow("1.005 as written") << 1.005 << 1.01;
    QTest::newRow("below one") << 0.125 << 0.13;
    QTest::newRow("negative below one") << -0.005 << -0.01;
    QTest::newRow("thousands") << 1031.014 << 1031.01;
    QTest::newRow("millions") << 1234567.891 << 1234567.89;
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
        // QLocale::system() is included, so the rounded value must be the same whatever the
        // machine's locale is.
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
            // A fresh QuantityBoxes for each locale, so no result carries over from the previous
            // pass.
            QuantityBoxes b;
            b.birimfiyat = 100;
            b.indoran = 10;
            // The VAT rate and the piece count are arguments, while the unit price and discount
            // rate are read from the boxes; the discounted amount, the amount with VAT and the
            // total are written back.
            RecomputeQuantityBoxes(b, 20, 3, locale);
            QCOMPARE(b.indtutar, 90.0);
            QCOMPARE(b.kdvdahiltutar, 108.0);
            QCOMPARE(b.geneltutar, 324.0);
            b.birimfiyat = 33.33;
            b.indoran = 15;
            RecomputeQuantityBoxes(b, 20, 1, locale);
            QCOMPARE(b.indtutar, 28.33);
            QCOMPARE(ShownTotal(3, 1031.01, locale), 3093.03);
        }
    }
}

// In Turkish, a point followed by two digits reads as a decimal point (123.45), and one followed
// by three digits reads as grouping (1.234 gives 1234). An expected value of -1 marks text that
// must give no amount, which is also why "-5" expects none.
void TstMoney::readMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value"); // -1: not an amount
    QTest::newRow("tr as formatted") << u"1.031,01"_qs << kTurkish << 1031.01;
    QTest::newRow("tr millions") << u"1.234.567,89"_qs << kTurkish << 1234567.89;
    QTest::newRow("tr decimal comma") << u"12,5"_qs << kTurkish << 12.5;
    QTest::newRow("tr point before two digits is the decimal point") << u"123.45"_qs << kTurkish << 123.45;
    QTest::newRow("tr point before three digits is thousands") << u"1.234"_qs << kTurkish << 1234.0;
    QTest::newRow("tr grouping around the comma is ignored") << u"1.03,01"_qs << kTurkish << 103.01;
    QTest::newRow("tr comma alone") << u",5"_qs << kTurkish << 0.5;
    QTest::newRow("tr trailing comma") << u"7,"_qs << kTurkish << 7.0;
    QTest::newRow("blanks around") << u" 7 "_qs << kTurkish << 7.0;
    QTest::newRow("en as formatted") << u"1,031.01"_qs << kEnglish << 1031.01;
    QTest::newRow("en comma before two digits is the decimal point") << u"12,50"_qs << kEnglish << 12.5;
    QTest::newRow("C") << u"1,031.01"_qs << QLocale::c() << 1031.01;
    QTest::newRow("empty") << QString() << kTurkish << -1.0;
    QTest::newRow("letters") << u"12a"_qs << kTurkish << -1.0;
    QTest::newRow("two decimal points") << u"1,2,3"_qs << kTurkish << -1.0;
    QTest::newRow("ambiguous separators") << u"12.5.0"_qs << kTurkish << -1.0;
    QTest::newRow("four digits after a point") << u"1.2345"_qs << kTurkish << -1.0;
    QTest::newRow("negative") << u"-5"_qs << kTurkish << -1.0;
}

void TstMoney::readMoney()
{
    QFETCH(QString, text);
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    for (const char* cLocale : kCLibraryLocales) {
        CNumericLocale numeric(cLocale);
        // The result is compared as a std::optional, so an empty read and a read of 0 count as
        // different.
        const std::optional<double> read = ReadMoney(text, locale);
        if (value < 0)
            QCOMPARE(read, std::nullopt);
        else
            QCOMPARE(read, std::optional<double>(value));
    }
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
