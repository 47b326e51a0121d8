/*
 * Fills an empty store with a repeatable demo dataset: reference tables, reps, customers, users
 * and machines, a generated parts catalogue with stock, OEM numbers and pictures, orders run
 * through their states, invoices, collections, card payments, baskets, opening screens and files.
 * loadDemoData checks the catalogue size, migrates the store and runs DemoLoader::load inside the
 * store's bulk load. Every random choice comes from a seeded SplitMix64 generator, so the same
 * options and day give the same rows. Lines are priced by the server's own pricing, and a running
 * per-customer balance in kuruş lets the last step aim at an exact closing balance.
 */
#include "server/demo/demodata.h"

#include "server/demo/demoassets.h"
#include "server/methods/pricing.h"
#include "server/store/passwordhash.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velun::appserver {
namespace {

// SplitMix64: small, fast and the same sequence on every platform (rand() is neither).
class Prng
{
public:
    // The fixed seeds passed in below make every load draw the same sequence.
    explicit Prng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The state moves on by a constant on each call and the output is a mix of it, so each
        // value depends only on the seed and how many draws came before.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Range [0, n) by remainder; n must be positive.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // Both ends are included: between(2008, 2020) gives one of 13 years.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for p of every 100 draws on average: percent(40) compares a value in [0, 100) with 40.
    bool percent(int p) { return below(100) < p; }
    // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1) that never reaches
    // 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    quint64 m_state;
};

// Every amount the demo writes goes through the server's money rounding, so stored totals match
// what the server would compute.
double round2(double v) { return RoundMoney(v); }

QString isoDate(const QDate& d) { return d.toString(Qt::ISODate); }
// Adds a zero-padded time with seconds always zero: hour 9 and minute 5 give the ISO date followed
// by " 09:05:00".
QString isoDateTime(const QDate& d, int hour, int minute)
{
    return isoDate(d) + QStringLiteral(" %1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Fixed texts. Every firm, brand and vehicle make below is invented.

struct PartType
{
    const char16_t* name;
    const char16_t* otherName;
    const char16_t* group;
    const char16_t* subGroup;
    const char16_t* groupCode;
    const char16_t* unit;
    // The price range in whole units; loadCatalogue draws a list price uniformly between minPrice
    // and maxPrice.
    int minPrice;
    int maxPrice;
    // Index 0 to 3 into the four part pictures that loadCatalogue builds.
    int picture;
};

// Catalogue items draw a row at random, so the length and order of this table shape every
// generated item; an empty otherName is written as empty text.
const PartType kPartTypes[] = {
    {u"FREN BALATASI ÖN", u"ÖN DİSK FREN PEDİ", u"FREN SİSTEMİ", u"BALATA", u"FR", u"TAKIM", 350, 1800, 1},
    {u"FREN BALATASI ARKA", u"ARKA DİSK FREN PEDİ", u"FREN SİSTEMİ", u"BALATA", u"FR", u"TAKIM", 300, 1500, 1},
    {u"FREN DİSKİ ÖN", u"ÖN FREN AYNASI", u"FREN SİSTEMİ", u"DİSK", u"FR", u"ADET", 600, 3500, 0},
    {u"FREN DİSKİ ARKA", u"ARKA FREN AYNASI", u"FREN SİSTEMİ", u"DİSK", u"FR", u"ADET", 500, 3000, 0},
    {u"FREN KALİPERİ ÖN SOL", u"KALİPER", u"FREN SİSTEMİ", u"KALİPER", u"FR", u"ADET", 1200, 6500, 0},
    {u"FREN HORTUMU ÖN", u"", u"FREN SİSTEMİ", u"HORTUM", u"FR", u"ADET", 90, 420, 3},
    {u"FREN ANA MERKEZİ", u"FREN MERKEZ POMPASI", u"FREN SİSTEMİ", u"MERKEZ", u"FR", u"ADET", 900, 4200, 0},
    {u"YAĞ FİLTRESİ", u"MOTOR YAĞ SÜZGECİ", u"FİLTRE", u"YAĞ FİLTRESİ", u"FL", u"ADET", 80, 450, 1},
    {u"HAVA FİLTRESİ", u"MOTOR HAVA SÜZGECİ", u"FİLTRE", u"HAVA FİLTRESİ", u"FL", u"ADET", 110, 600, 1},
    {u"POLEN FİLTRESİ", u"KABİN FİLTRESİ", u"FİLTRE", u"POLEN FİLTRESİ", u"FL", u"ADET", 90, 480, 1},
    {u"YAKIT FİLTRESİ", u"MAZOT FİLTRESİ", u"FİLTRE", u"YAKIT FİLTRESİ", u"FL", u"ADET", 120, 900, 1},
    {u"AMORTİSÖR ÖN SAĞ", u"ÖN SAĞ AMORTİSÖR", u"SÜSPANSİYON", u"AMORTİSÖR", u"SP", u"ADET", 900, 4800, 3},
    {u"AMORTİSÖR ÖN SOL", u"ÖN SOL AMORTİSÖR", u"SÜSPANSİYON", u"AMORTİSÖR", u"SP", u"ADET", 900, 4800, 3},
    {u"AMORTİSÖR ARKA", u"ARKA AMORTİSÖR", u"SÜSPANSİYON", u"AMORTİSÖR", u"SP", u"ADET", 700, 3900, 3},
    {u"ROT BAŞI", u"ROT UCU", u"SÜSPANSİYON", u"ROT", u"SP", u"ADET", 150, 900, 3},
    {u"ROTİL", u"SALINCAK ROTİLİ", u"SÜSPANSİYON", u"ROT", u"SP", u"ADET", 180, 1100, 3},
    {u"SALINCAK ÖN ALT", u"ALT TABLA", u"SÜSPANSİYON", u"SALINCAK", u"SP", u"ADET", 600, 3200, 3},
    {u"Z ROT", u"VİRAJ DEMİRİ BAĞLANTISI", u"SÜSPANSİYON", u"ROT", u"SP", u"ADET", 140, 700, 3},
    {u"VİRAJ DEMİRİ LASTİĞİ", u"", u"SÜSPANSİYON", u"BURÇ", u"SP", u"ADET", 40, 260, 3},
    {u"AKS KAFASI", u"HOMOKİNETİK", u"SÜSPANSİYON", u"AKS", u"SP", u"ADET", 800, 4200, 0},
    {u"PORYA RULMANI", u"TEKER RULMANI", u"SÜSPANSİYON", u"RULMAN", u"SP", u"ADET", 350, 2400, 0},
    {u"TRİGER SETİ", u"EKSANTRİK KAYIŞ SETİ", u"MOTOR", u"TRİGER", u"MT", u"TAKIM", 1200, 6900, 3},
    {u"DEVİRDAİM POMPASI", u"SU POMPASI", u"MOTOR", u"SOĞUTMA POMPASI", u"MT", u"ADET", 700, 3600, 0},
    {u"TERMOSTAT", u"", u"MOTOR", u"TERMOSTAT", u"MT", u"ADET", 150, 950, 0},
    {u"MOTOR TAKOZU SAĞ", u"MOTOR KULAĞI", u"MOTOR", u"TAKOZ", u"MT", u"ADET", 300, 1900, 3},
    {u"SİLİNDİR KAPAK CONTASI", u"SKC", u"MOTOR", u"CONTA", u"MT", u"ADET", 250, 1700, 3},
    {u"YAĞ POMPASI", u"", u"MOTOR", u"POMPA", u"MT", u"ADET", 900, 5200, 0},
    {u"V KAYIŞI", u"ALTERNATÖR KAYIŞI", u"MOTOR", u"KAYIŞ", u"MT", u"ADET", 90, 520, 3},
    {u"KAYIŞ GERGİ RULMANI", u"GERGİ MAKARASI", u"MOTOR", u"RULMAN", u"MT", u"ADET", 250, 1300, 0},
    {u"BUJİ", u"ATEŞLEME BUJİSİ", u"ELEKTRİK", u"ATEŞLEME", u"EL", u"ADET", 60, 380, 2},
    {u"ATEŞLEME BOBİNİ", u"BOBİN", u"ELEKTRİK", u"ATEŞLEME", u"EL", u"ADET", 450, 2600, 2},
    {u"MARŞ MOTORU", u"STARTER", u"ELEKTRİK", u"MARŞ", u"EL", u"ADET", 2200, 9800, 2},
    {u"ALTERNATÖR", u"ŞARJ DİNAMOSU", u"ELEKTRİK", u"ŞARJ", u"EL", u"ADET", 2800, 12500, 2},
    {u"AKÜ 60 AH", u"AKÜMÜLATÖR", u"ELEKTRİK", u"AKÜ", u"EL", u"ADET", 1900, 4800, 2},
    {u"OKSİJEN SENSÖRÜ", u"LAMBDA SONDASI", u"ELEKTRİK", u"SENSÖR", u"EL", u"ADET", 700, 3900, 2},
    {u"FAR SOL", u"ÖN FAR SOL", u"AYDINLATMA", u"FAR", u"AY", u"ADET", 1400, 9500, 2},
    {u"FAR SAĞ", u"ÖN FAR SAĞ", u"AYDINLATMA", u"FAR", u"AY", u"ADET", 1400, 9500, 2},
    {u"STOP LAMBASI SOL", u"ARKA STOP SOL", u"AYDINLATMA", u"STOP", u"AY", u"ADET", 500, 3200, 2},
    {u"SİS FARI", u"", u"AYDINLATMA", u"SİS FARI", u"AY", u"ADET", 350, 1900, 2},
    {u"H7 AMPUL", u"HALOJEN AMPUL", u"AYDINLATMA", u"AMPUL", u"AY", u"ADET", 40, 280, 2},
    {u"RADYATÖR", u"MOTOR SU RADYATÖRÜ", u"SOĞUTMA", u"RADYATÖR", u"SG", u"ADET", 1500, 7800, 0},
    {u"FAN MOTORU", u"RADYATÖR FANI", u"SOĞUTMA", u"FAN", u"SG", u"ADET", 1100, 5600, 0},
    {u"ANTİFRİZ 1,5 LT", u"SOĞUTMA SIVISI", u"SOĞUTMA", u"SIVI", u"SG", u"ADET", 120, 420, 1},
    {u"SU HORTUMU ÜST", u"RADYATÖR HORTUMU", u"SOĞUTMA", u"HORTUM", u"SG", u"ADET", 90, 650, 3},
    {u"DEBRİYAJ SETİ", u"KAVRAMA SETİ", u"ŞANZIMAN", u"DEBRİYAJ", u"SZ", u"TAKIM", 2400, 11500, 0},
    {u"DEBRİYAJ BASKI RULMANI", u"", u"ŞANZIMAN", u"DEBRİYAJ", u"SZ", u"ADET", 350, 1900, 0},
    {u"ŞANZIMAN TAKOZU", u"", u"ŞANZIMAN", u"TAKOZ", u"SZ", u"ADET", 280, 1600, 3},
    {u"DİKİZ AYNASI SOL", u"YAN AYNA SOL", u"KAPORTA", u"AYNA", u"KP", u"ADET", 600, 3800, 2},
    {u"KAPI KOLU DIŞ", u"", u"KAPORTA", u"KAPI", u"KP", u"ADET", 120, 780, 3},
    {u"CAM KRİKOSU ÖN SOL", u"CAM MEKANİZMASI", u"KAPORTA", u"KAPI", u"KP", u"ADET", 650, 3300, 3},
    {u"SİLECEK SÜPÜRGESİ 600 MM", u"SİLECEK LASTİĞİ", u"KAPORTA", u"SİLECEK", u"KP", u"ADET", 90, 520, 3},
    {u"TAMPON ÖN", u"ÖN TAMPON", u"KAPORTA", u"TAMPON", u"KP", u"ADET", 1800, 8500, 3},
    {u"EGZOZ SUSTURUCU ARKA", u"ARKA SUSTURUCU", u"EGZOZ", u"SUSTURUCU", u"EG", u"ADET", 700, 3900, 0},
    {u"KATALİTİK KONVERTÖR", u"KATALİZÖR", u"EGZOZ", u"KATALİZÖR", u"EG", u"ADET", 4200, 18500, 0},
    {u"EGZOZ CONTASI", u"", u"EGZOZ", u"CONTA", u"EG", u"ADET", 30, 180, 3},
};

struct Brand
{
    const char16_t* name;
    // The prefix starts the producer and finish codes of every item of that brand.
    const char16_t* prefix;
};

const Brand kBrands[] = {
    {u"KARAYEL", u"KRY"}, {u"ÖZGÜÇ", u"OZG"},  {u"DORUK", u"DRK"}, {u"TUNAPARTS", u"TNP"}, {u"ŞİMŞEK", u"SMS"},
    {u"MARTI", u"MRT"},   {u"ÇINAR", u"CNR"},  {u"İPEKYOL", u"IPK"}, {u"ERGÜN", u"ERG"},   {u"BOZOK", u"BZK"},
};

struct Make
{
    const char16_t* name;
    // Exactly three models per make, since loadCatalogue draws an index below 3.
    const char16_t* models[3];
};

const Make kMakes[] = {
    {u"VEGA", {u"VEGA 1.4", u"VEGA 1.6 DİZEL", u"VEGA SW 1.3"}},
    {u"ORKA", {u"ORKA 2.0 TDİ", u"ORKA 1.5 DCİ", u"ORKA 1.6 BENZİNLİ"}},
    {u"SERA", {u"SERA 1.2 16V", u"SERA SEDAN 1.6", u"SERA HB 1.4"}},
    {u"LİMA", {u"LİMA 1.0 TURBO", u"LİMA 1.4 LPG", u"LİMA 1.2"}},
    {u"NEVA", {u"NEVA VAN 2.2", u"NEVA PANELVAN 1.9", u"NEVA KOMBİ 1.6"}},
    {u"KARTAL", {u"KARTAL 1.6", u"KARTAL SLX 2.0", u"KARTAL ŞAHİN 1.4"}},
    {u"ATLAS", {u"ATLAS KAMYONET 2.5", u"ATLAS 3.0 CRDİ", u"ATLAS ÇİFT KABİN 2.8"}},
    {u"TİRA", {u"TİRA 1.3 MULTİJET", u"TİRA CROSS 1.6", u"TİRA 1.4 FİRE"}},
};

struct Rep
{
    // The rep's SATICINO, which the customers' rep field refers to.
    int number;
    const char16_t* name;
    const char16_t* phone;
    const char16_t* mail;
};

const Rep kReps[] = {
    {1, u"AHMET YILMAZ", u"0532 410 12 34", u"ahmet.yilmaz@velun.example"},
    {2, u"AYŞE ÇELİK", u"0533 520 23 45", u"ayse.celik@velun.example"},
    {3, u"MEHMET ÖZTÜRK", u"0535 630 34 56", u"mehmet.ozturk@velun.example"},
};

struct Customer
{
    int number;
    const char16_t* code;
    const char16_t* name;
    const char16_t* contact;
    const char16_t* address1;
    const char16_t* address2;
    const char16_t* district;
    const char16_t* city;
    const char16_t* phone;
    const char16_t* fax;
    const char16_t* gsm;
    const char16_t* mail;
    const char16_t* taxOffice;
    const char16_t* taxNumber;
    const char16_t* specialCode;
    const char16_t* group;
    const char16_t* subGroup;
    // A kReps number; it also picks the giver of the customer's orders and the rep on its
    // invoices.
    int rep;
    // A percentage used as the discount rate of the customer's non-campaign lines.
    double discount;
    // Days from invoice to due date.
    int term;
};

// Customer numbers 1002 to 1009 are also written as literals further down (baskets, the refund,
// the account history), so renumbering a row breaks those rows too.
const Customer kCustomers[] = {
    {1001, u"120.01.001", u"ÖZ KARDEŞLER OTO YEDEK PARÇA LTD. ŞTİ.", u"Hüseyin Öz", u"Sanayi Mah. Çınar Sok. No: 12",
     u"Oto Sanayi Sitesi 3. Blok", u"Bağcılar", u"İstanbul", u"0212 555 01 01", u"0212 555 01 02", u"0532 555 01 03",
     u"bilgi@ozkardesler.example", u"Bağcılar", u"6480012345", u"BAYİ", u"MARMARA", u"A GRUBU", 1, 10, 30},
    {1002, u"120.01.002", u"GÜNEŞ OTOMOTİV TİC. A.Ş.", u"Gülşen Güneş", u"Esenkent Mah. Ilgın Cad. No: 44", u"",
     u"Ümraniye", u"İstanbul", u"0216 555 02 01", u"", u"0533 555 02 03", u"muhasebe@gunesoto.example", u"Ümraniye",
     u"3970023456", u"BAYİ", u"MARMARA", u"B GRUBU", 1, 5, 45},
    {1003, u"120.02.001", u"ÇAĞLAR OTO ELEKTRİK", u"Çağlar Şimşek", u"Küsget Sanayi Sitesi 4. Cad. No: 7", u"",
     u"Şahinbey", u"Gaziantep", u"0342 555 03 01", u"0342 555 03 02", u"0534 555 03 03", u"caglar@caglaroto.example",
     u"Şahinbey", u"2050034567", u"SERVİS", u"GÜNEYDOĞU", u"C GRUBU", 2, 0, 30},
    {1004, u"120.02.002", u"DOĞAN YEDEK PARÇA", u"İbrahim Doğan", u"Başpınar OSB 2. Bölge No: 19", u"",
     u"Şehitkamil", u"Gaziantep", u"0342 555 04 01", u"", u"0535 555 04 03", u"dogan@doganparca.example",
     u"Şehitkamil", u"3090045678", u"BAYİ", u"GÜNEYDOĞU", u"A GRUBU", 2, 12, 60},
    {1005, u"120.03.001", u"IŞIK MOTOR SANAYİ", u"Işıl Işık", u"Ostim OSB 1250. Cad. No: 3", u"", u"Yenimahalle",
     u"Ankara", u"0312 555 05 01", u"0312 555 05 02", u"0536 555 05 03", u"isik@isikmotor.example", u"Ostim",
     u"4780056789", u"SERVİS", u"İÇ ANADOLU", u"B GRUBU", 3, 7.5, 30},
    {1006, u"120.03.002", u"ŞAHİN ROT BALANS", u"Şükrü Şahin", u"Kazımdirik Mah. 372. Sok. No: 8", u"", u"Bornova",
     u"İzmir", u"0232 555 06 01", u"", u"0537 555 06 03", u"sahin@sahinrot.example", u"Bornova", u"8010067890",
     u"SERVİS", u"EGE", u"C GRUBU", 3, 0, 15},
    {1007, u"120.01.003", u"YILDIRIM FREN SİSTEMLERİ", u"Ayşegül Yıldırım", u"Nilüfer OSB Mavi Cad. No: 21", u"",
     u"Nilüfer", u"Bursa", u"0224 555 07 01", u"0224 555 07 02", u"0538 555 07 03", u"info@yildirimfren.example",
     u"Nilüfer", u"9650078901", u"BAYİ", u"MARMARA", u"A GRUBU", 1, 15, 60},
    {1008, u"120.02.003", u"ÜNAL OTOMOTİV", u"Ümit Ünal", u"Yeşiloba Mah. 46023. Sok. No: 5", u"", u"Seyhan",
     u"Adana", u"0322 555 08 01", u"", u"0539 555 08 03", u"unal@unaloto.example", u"Seyhan", u"8890089012",
     u"BAYİ", u"AKDENİZ", u"B GRUBU", 2, 5, 30},
    {1009, u"120.02.004", u"GÖKÇE OTO MARKET", u"Gökhan Gökçe", u"Küçük Sanayi Sitesi 12. Blok No: 4", u"",
     u"Onikişubat", u"Kahramanmaraş", u"0344 555 09 01", u"", u"0530 555 09 03", u"gokce@gokceoto.example",
     u"Aslanbey", u"3960090123", u"PERAKENDE", u"AKDENİZ", u"C GRUBU", 2, 3, 30},
};

// Wraps a null-terminated UTF-16 literal from the tables above.
QString u16(const char16_t* s) { return QString::fromUtf16(s); }

// ---------------------------------------------------------------------------------------------

struct CatalogueItem
{
    int stockNo;
    QString barcode;
    QString name;
    double price;
    double vat;
    // 1 when the item is on campaign; only then does campaignPrice hold the price a line uses.
    int campaign;
    double campaignPrice;
    // The item's own ISK1 discount rate, read when pricing baskets.
    double ownDiscount;
};

struct LineAmounts
{
    double gross, discount, netUnit, net, tax, total;
};

// The demo's lines are priced as the server prices a line the client adds.
LineAmounts priceLine(double quantity, double unitPrice, double discountRate, double vat)
{
    // Only renames fields: the server's line pricing does the arithmetic, so demo lines and lines
    // added by clients agree to the cent.
    const velun::appserver::LineAmounts p = ComputeLineAmounts(quantity, unitPrice, discountRate, vat);
    return {p.tutar, p.indirimTutar, p.netBirimFiyat, p.netTutar, p.vergiTutari, p.kdvliTutar};
}

// EAN-13 with the 869 prefix: 9 digits from the stock number and the check digit.
QString ean13(int stockNo)
{
    // Nine digits bring the code to 12 before the check digit; stock numbers up to 1,000,000
    // always fit.
    QString digits = QStringLiteral("869") + QString::number(stockNo).rightJustified(9, u'0');
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    // Check digit: for stock number 1 the digits 869000000001 weigh 8·1 + 6·3 + 9·1 + 1·3 = 38, so
    // the digit is (10 - 8) % 10 = 2 and the code is 8690000000012.
    digits += QChar(u'0' + (10 - sum % 10) % 10);
    return digits;
}

QString oemNumber(Prng& rng)
{
    static const char16_t letters[] = u"ABCDEFGHJKLMNPRSTUVWXYZ";
    // The final null is not a letter, so the draw is among 23 letters; I, O and Q are not among
    // them.
    const int letterCount = static_cast<int>(std::size(letters)) - 1;
    QString s;
    s.reserve(16);
    // Shape: digit, letter, digit, then two groups of three digits, and for 40 of every 100
    // numbers a suffix of one or two letters, for example "4K7 512 903 B".
    s += QChar(u'0' + rng.below(10));
    s += QChar(letters[rng.below(letterCount)]);
    s += QChar(u'0' + rng.below(10));
    s += u' ';
    s += QString::number(rng.between(100, 999));
    s += u' ';
    s += QString::number(rng.between(100, 999));
    if (rng.percent(40)) {
        s += u' ';
        s += QChar(letters[rng.below(letterCount)]);
        if (rng.percent(30))
            s += QChar(letters[rng.below(letterCount)]);
    }
    return s;
}

QString compactCode(const QString& code)
{
    // Keeps letters and digits only, so "4K7 512 903 B" becomes "4K7512903B"; loadCatalogue stores
    // it as DPKOD beside the spaced form in PKOD.
    QString out;
    out.reserve(code.size());
    for (QChar c : code)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// Writes every demo table in one pass. It holds the options, the day everything is dated from, the
// catalogue's generator, the first catalogue items as a pool that orders and baskets refer to, and
// the running movement number and customer balances shared by the account steps.
class DemoLoader
{
public:
    // A day fixed in the options makes a load repeatable; otherwise the current date is used,
    // which moves every relative date.
    DemoLoader(store::Store& store, const DemoOptions& options)
        : m_store(store), m_options(options),
          m_today(options.today.isValid() ? options.today : QDate::currentDate()), m_rng(0x56454C554E42ull)
    {
    }

    // The catalogue goes in with the index kept out; the store builds it once at the end of the load.
    void load()
    {
        // Refuses a store that holds data, so the fixed numbers below (orders from 5001, movements
        // from 20001) cannot meet existing rows.
        if (m_store.holdsData())
            throw DatabaseError(QStringLiteral(
                "Veritabanında zaten veri var; demo verisi yalnızca boş bir veritabanına yüklenir"));
        // Order matters: the catalogue fills the pool that orders, invoices and baskets read, and
        // the account step needs the pool before it runs.
        loadReferenceData();
        loadPeople();
        loadCatalogue();
        loadOrdersAndAccounts();
        loadBaskets();
        loadNotices();
        loadFiles();
    }

private:
    using Writer = std::unique_ptr<store::RowWriter>;

    Writer writer(const QString& table, const QStringList& columns)
    {
        // Each table gets a writer bound to its column list; the values of every run call must
        // follow that column order.
        return m_store.rowWriter(table, columns);
    }

    static void run(Writer& w, QVariantList values)
    {
        // A null QString would be stored as NULL; only a QVariant() left as it is stays NULL, as
        // for missing due dates.
        for (QVariant& v : values)
            if (v.typeId() == QMetaType::QString && v.toString().isNull())
                v = QStringLiteral(""); // an empty text, not NULL
        w->write(values);
    }

    void loadReferenceData()
    {
        // The SIRANO values here are what orders store as TESLIMID (1 to 3).
        Writer delivery = writer(u"teslim_secenekleri"_qs, {u"SIRANO"_qs, u"ADI"_qs, u"SIRA"_qs});
        run(delivery, {1, QStringLiteral("Kargo ile Gönderim"), 1});
        run(delivery, {2, QStringLiteral("Depodan Teslim Alınacak"), 2});
        run(delivery, {3, QStringLiteral("Servis Aracı ile"), 3});

        Writer kind = writer(u"kargo_turleri"_qs, {u"SIRANO"_qs, u"ADI"_qs, u"SIRA"_qs});
        run(kind, {1, QStringLiteral("Anlaşmalı Kargo"), 1});
        run(kind, {2, QStringLiteral("Alıcı Ödemeli Kargo"), 2});
        run(kind, {3, QStringLiteral("Ambar ile Gönderim"), 3});

        // KARGOTURU ties each firm to a kargo_turleri row, with two firms per kind: kind k owns
        // firms 2k-1 and 2k, which the orders rely on.
        Writer firm = writer(u"kargo_firmalari"_qs,
                             {u"SIRANO"_qs, u"KARGOTURU"_qs, u"ADI"_qs, u"UYARI"_qs, u"SIRA"_qs});
        run(firm, {1, 1, QStringLiteral("HIZIR KARGO"),
                   QStringLiteral("Saat 16:00'dan sonraki siparişler ertesi iş günü kargoya verilir."), 1});
        run(firm, {2, 1, QStringLiteral("YOLDAŞ KARGO"),
                   QStringLiteral("Desi hesabı teslimde yapılır; ağır parçalarda ek ücret çıkabilir."), 2});
        run(firm, {3, 2, QStringLiteral("HIZIR KARGO"),
                   QStringLiteral("Alıcı ödemeli gönderilerde kargo ücreti teslimatta ödenir."), 1});
        // run turns this null QString into empty text, so this firm has no warning.
        run(firm, {4, 2, QStringLiteral("ŞİMŞEK EKSPRES"), QString(), 2});
        run(firm, {5, 3, QStringLiteral("GÜNEY AMBARI"),
                   QStringLiteral("Ambar teslimatlarında mal, irsaliye ile ambardan teslim alınır."), 1});
        run(firm, {6, 3, QStringLiteral("KUZEY NAKLİYAT"), QStringLiteral("Ambar gönderileri 2-4 iş gününde ulaşır."), 2});

        // Both rates are dated today.
        Writer rate = writer(u"kurlar"_qs, {u"KUR"_qs, u"DEGER"_qs, u"TARIH"_qs});
        run(rate, {QStringLiteral("USD"), 32.4512, isoDate(m_today)});
        run(rate, {QStringLiteral("EUR"), 35.1278, isoDate(m_today)});
    }

    void loadPeople()
    {
        Writer rep =
            writer(u"saticilar"_qs, {u"SATICINO"_qs, u"SATICIADI"_qs, u"SATICITELEFON"_qs, u"SATICIMAIL"_qs});
        for (const Rep& r : kReps)
            run(rep, {r.number, u16(r.name), u16(r.phone), u16(r.mail)});

        Writer customer =
            writer(u"cariler"_qs,
                   {u"CARINO"_qs,  u"CARIKOD"_qs, u"CARIADI"_qs,        u"YETKILI"_qs,      u"ADRES1"_qs,
                    u"ADRES2"_qs,  u"ILCE"_qs,    u"SEHIR"_qs,          u"TEL1"_qs,         u"TEL2"_qs,
                    u"FAX1"_qs,    u"GSM"_qs,     u"EMAIL"_qs,          u"VERGIDAIRESI"_qs, u"VERGINO"_qs,
                    u"OZELKOD"_qs, u"ANAGRUP"_qs, u"ALTGRUP"_qs,        u"KOD1"_qs,         u"SATICINO"_qs,
                    u"INDIRIM"_qs, u"VADE"_qs,    u"VADEKONTROLGUN"_qs, u"RISKLIMITI"_qs});
        // The extra QString() fills TEL2 with empty text; every customer gets KOD1 "B2B", a due
        // check of 7 days and a risk limit of 250000.
        for (const Customer& c : kCustomers)
            run(customer, {c.number, u16(c.code), u16(c.name), u16(c.contact), u16(c.address1), u16(c.address2),
                           u16(c.district), u16(c.city), u16(c.phone), QString(), u16(c.fax), u16(c.gsm), u16(c.mail),
                           u16(c.taxOffice), u16(c.taxNumber), u16(c.specialCode), u16(c.group), u16(c.subGroup),
                           QStringLiteral("B2B"), c.rep, c.discount, c.term, 7, 250000});

        Writer user = writer(u"kullanicilar"_qs, {u"SIRANO"_qs, u"ADI"_qs, u"SIFRE"_qs, u"MUSTERITIPI"_qs,
                                                  u"AKTIF"_qs, u"CARINO"_qs, u"SATICINO"_qs, u"MAIL"_qs});
        // An int-typed QVariant with no given value, written in CARINO for users tied to no
        // customer.
        const QVariant none(QMetaType::fromType<int>());
        // Every demo user's password is the dealer's (1234), kept as the store keeps passwords: hashed.
        // One hash for a run of the program, so that every load of a run gives the same store.
        static const QString password = store::hashPassword(kDemoDealerPassword);
        // Users differ in MUSTERITIPI, AKTIF and customer: user 3 is inactive (AKTIF 0), users 2
        // and 4 have no customer, and user 5 has type 4.
        run(user, {1, kDemoDealerUser, password, 3, 1, kDemoDealerCustomer, 1,
                   QStringLiteral("siparis@ozkardesler.example")});
        run(user, {2, kDemoRepUser, password, 1, 1, none, 1, QStringLiteral("ahmet.yilmaz@velun.example")});
        run(user, {3, kDemoInactiveUser, password, 3, 0, 1002, 1, QStringLiteral("eski@gunesoto.example")});
        run(user, {4, kDemoManagerUser, password, 2, 1, none, 2, QStringLiteral("ayse.celik@velun.example")});
        run(user, {5, kDemoType4User, password, 4, 1, 1004, 2, QStringLiteral("siparis@doganparca.example")});

        // Every user but the dealer gets a fixed machine, all registered 200 days before today at
        // 09:00.
        Writer machine = writer(u"makineler"_qs, {u"BILGISAYARID"_qs, u"KULLANICI"_qs, u"KAYITTARIHI"_qs});
        const QString registered = isoDateTime(m_today.addDays(-200), 9, 0);
        run(machine, {kDemoRepMachine, 2, registered});
        run(machine, {kDemoInactiveMachine, 3, registered});
        run(machine, {kDemoManagerMachine, 4, registered});
        run(machine, {kDemoType4Machine, 5, registered});
        // A blank or whitespace-only machine id registers nothing; any other id is registered for
        // user 1.
        if (!m_options.machineId.trimmed().isEmpty())
            m_store.registerMachine(m_options.machineId, 1, registered);
    }

    // States of the first six items are fixed so that every stock state exists in any catalogue size.
    void stockLayout(int stockNo, int& supply, double qty[2], double onTheWay[2])
    {
        // Every output is reset first, so callers may pass uninitialised arrays.
        qty[0] = qty[1] = onTheWay[0] = onTheWay[1] = 0;
        supply = 0;
        switch (stockNo) {
        case 1: qty[0] = 40; qty[1] = 12; return;                 // Var
        case 2: qty[0] = 2; return;                               // Telefon Açınız
        case 3: onTheWay[0] = 20; onTheWay[1] = 5; return;        // Yolda
        case 4: supply = 2; return;                               // Özel Sipariş
        case 5: supply = 1; return;                               // Tedarik Sürecinde
        case 6: return;                                           // Yok
        default: break;
        }
        // From the seventh item on, supply is 2 for 8 draws in 100, 1 for the next 10, else 0;
        // each warehouse then gets 5 to 150 pieces for 58 in 100, 1 to 4 for 12, 5 to 60 on the
        // way for 10, and nothing for the last 20.
        const int s = m_rng.below(100);
        supply = s < 8 ? 2 : (s < 18 ? 1 : 0);
        for (int w = 0; w < 2; ++w) {
            const int r = m_rng.below(100);
            if (r < 58)
                qty[w] = m_rng.between(5, 150);
            else if (r < 70)
                qty[w] = m_rng.between(1, 4);
            else if (r < 80)
                onTheWay[w] = m_rng.between(5, 60);
        }
    }

    // Each item's draws come from m_rng in a fixed order; adding, removing or moving a draw
    // changes every later item and the orders built from the pool.
    void loadCatalogue()
    {
        Writer item =
            writer(u"stoklar"_qs,
                   {u"STOKNO"_qs, u"BARKOD"_qs,       u"BARKODNO"_qs, u"FINISHKOD"_qs,  u"PKOD"_qs,
                    u"DPKOD"_qs,  u"URETICIKODU"_qs,  u"ADI"_qs,      u"DIGERADI"_qs,   u"MARKA"_qs,
                    u"MODEL"_qs,  u"OZELKOD"_qs,      u"ANAGRUP"_qs,  u"ALTGRUP"_qs,    u"BIRIM"_qs,
                    u"KDV"_qs,    u"FIYAT"_qs,        u"ISK1"_qs,     u"KAMPANYALI"_qs, u"KAMPFIYAT"_qs,
                    u"YENI"_qs,   u"TEDARIKDURUMU"_qs});
        Writer oem = writer(u"stok_oem"_qs, {u"STOKNO"_qs, u"SIRA"_qs, u"OEMNO"_qs});
        Writer stock = writer(u"stok_depo"_qs, {u"STOKNO"_qs, u"DEPONO"_qs, u"MIKTAR"_qs, u"YOLDA"_qs});
        Writer picture = writer(u"stok_resim"_qs, {u"STOKNO"_qs, u"RESIM"_qs});

        // Built once and reused by index, so every picture row of one kind stores the same bytes.
        const QByteArray pictures[4] = {demo::partPicture(0), demo::partPicture(1), demo::partPicture(2),
                                        demo::partPicture(3)};
        // Three zeros among six entries: half of the items carry no discount of their own, the
        // rest 5, 10 or 15 percent.
        static const double kDiscounts[] = {0, 0, 0, 5, 10, 15};
        const int partTypes = static_cast<int>(std::size(kPartTypes));
        const int brands = static_cast<int>(std::size(kBrands));
        const int makes = static_cast<int>(std::size(kMakes));
        m_pool.clear();

        for (int n = 1; n <= m_options.items; ++n) {
            const PartType& type = kPartTypes[m_rng.below(partTypes)];
            const Brand& brand = kBrands[m_rng.below(brands)];
            const Make& make = kMakes[m_rng.below(makes)];
            const int fromYear = m_rng.between(2008, 2020);
            // For example fromYear 2012 and a drawn span of 5 add " (2012-2017)" after the model
            // name.
            const QString model = u16(make.models[m_rng.below(3)]) + QStringLiteral(" (%1-%2)").arg(fromYear).arg(fromYear + m_rng.between(3, 8));
            // Uniform between the type's bounds before rounding: for a range of 350 to 1800, a
            // draw of 0.5 gives 1075.00.
            const double price = round2(type.minPrice + m_rng.uniform() * (type.maxPrice - type.minPrice));
            const double discount = kDiscounts[m_rng.below(static_cast<int>(std::size(kDiscounts)))];
            const int campaign = isDemoCampaignItem(n) ? 1 : 0;
            // Campaign items cost 85 percent of the list price, so 1075.00 becomes 913.75.
            const double campaignPrice = campaign ? round2(price * 0.85) : 0.0;
            const int isNew = isDemoNewItem(n) ? 1 : 0;
            // At most four, matching the size of the oems array.
            const int oemCount = m_rng.between(1, 4);
            QString oems[4];
            for (int i = 0; i < oemCount; ++i)
                oems[i] = oemNumber(m_rng);
            const QString barcode = ean13(n);
            const QString name = u16(type.name);
            // Brand prefix, a dash, five digits and a letter from A to F, such as KRY-48213C.
            const QString producerCode =
                u16(brand.prefix) + u'-' + QString::number(m_rng.between(10000, 99999)) + QChar(u'A' + m_rng.below(6));
            int supply = 0;
            double qty[2], onTheWay[2];
            // The stock draws come after the item's other draws, and only for stock numbers past
            // 6.
            stockLayout(n, supply, qty, onTheWay);

            // Brand prefix, group code and the number padded to six digits: item 42 of prefix KRY
            // in group FR gives KRY.FR.000042.
            const QString finishCode =
                u16(brand.prefix) + u'.' + u16(type.groupCode) + u'.' + QString::number(n).rightJustified(6, u'0');
            // The stock number is written both as STOKNO and as BARKODNO; the first OEM number
            // goes to PKOD and its compacted form to DPKOD, and every item has 20 percent VAT.
            run(item, {n, barcode, n, finishCode,
                       oems[0], compactCode(oems[0]), producerCode, name, u16(type.otherName), u16(brand.name), model,
                       u16(make.name), u16(type.group), u16(type.subGroup), u16(type.unit), 20.0, price, discount,
                       campaign, campaignPrice, isNew, supply});
            for (int i = 0; i < oemCount; ++i)
                run(oem, {n, i + 1, oems[i]});
            // Every item gets a row for warehouses 1 and 2, even with no stock.
            for (int w = 0; w < 2; ++w)
                run(stock, {n, w + 1, qty[w], onTheWay[w]});
            // Pictures go to items 3, 13, 23 and so on up to 20000, and past that only to 20003,
            // 20103 and so on; the part type chooses which picture.
            if (n % 10 == 3 && (n <= 20000 || n % 100 == 3))
                run(picture, {n, pictures[type.picture]});
            // The first 400 items, or the whole of a smaller catalogue, form the pool, which is
            // never empty because items is at least 1.
            if (m_pool.size() < 400)
                m_pool.push_back(CatalogueItem{n, barcode, name, price, 20.0, campaign, campaignPrice, discount});
        }
    }

    // Wraps around the pool, so any index is valid: with a pool of 400, index 407 is item 8.
    const CatalogueItem& poolItem(int index) const { return m_pool[static_cast<size_t>(index) % m_pool.size()]; }

    // A small item for the return invoice, so the return does not outweigh the dealer's purchases.
    const CatalogueItem& cheapPoolItem() const
    {
        // Takes the first pool item under 1000, or else the first item whatever its price.
        for (const CatalogueItem& it : m_pool)
            if (it.price < 1000)
                return it;
        return m_pool.front();
    }

    double unitPriceOf(const CatalogueItem& item) const { return item.campaign ? item.campaignPrice : item.price; }

    // Writes each customer's opening balance and its payment, recent orders with their lines,
    // invoices and payments, then fixed movements (an overdue invoice, a return, a refund, a card
    // payment), and last the year of history; all share the running order, line, invoice and
    // movement numbers.
    void loadOrdersAndAccounts()
    {
        Writer order =
            writer(u"siparisler"_qs,
                   {u"IDNO"_qs, u"CARINO"_qs, u"TARIH"_qs, u"VERENIDNO"_qs, u"TESLIMID"_qs, u"KARGOID"_qs,
                    u"KARGOFIRMAID"_qs, u"DURUM"_qs, u"VERENINNOTU"_qs, u"ALANNOTU"_qs, u"SATICINOTU"_qs});
        Writer line = writer(u"siparis_satirlari"_qs,
                             {u"SIRANO"_qs,        u"IDNO"_qs,          u"STOKNO"_qs,     u"BARKOD"_qs,
                              u"STOKADI"_qs,       u"MIKTAR"_qs,        u"ILKFIYAT"_qs,   u"BIRIMFIYAT"_qs,
                              u"INDIRIMORANI1"_qs, u"KDV"_qs,           u"KAMPANYALI"_qs, u"TUTAR"_qs,
                              u"INDIRIMTUTAR"_qs,  u"NETBIRIMFIYAT"_qs, u"NETTUTAR"_qs,   u"VERGITUTARI"_qs,
                              u"KDVLITUTAR"_qs,    u"TESLIMEDILEN"_qs,  u"KALAN"_qs,      u"VERENIDNO"_qs,
                              u"VERILISTARIHI"_qs});
        Writer movement =
            writer(u"cari_hareketler"_qs, {u"IDNO"_qs, u"CARINO"_qs, u"TARIH"_qs, u"TURADI"_qs, u"EVRAK"_qs,
                                           u"BORC"_qs, u"ALACAK"_qs, u"VADETARIHI"_qs, u"ACIKLAMA"_qs});
        Writer invoice = writer(u"faturalar"_qs,
                                {u"IDNO"_qs, u"EVRAKNO"_qs, u"HAREKETTIPI"_qs, u"TARIH"_qs, u"SATICINO"_qs,
                                 u"VADE"_qs, u"IRSALIYEEVRAKNO"_qs, u"IRSTARIHI"_qs, u"IRSALIYETIP2"_qs,
                                 u"SIPARISIDNO"_qs, u"SIPARISEVRAKNO"_qs, u"SIPARISTARIHI"_qs, u"TOPLAM"_qs,
                                 u"TOPLAMINDIRIM"_qs, u"MATRAH"_qs, u"KDVTUTAR"_qs, u"KDVDAHIL"_qs});
        Writer invoiceLine =
            writer(u"fatura_satirlari"_qs,
                   {u"IDNO"_qs, u"STOKNO"_qs, u"BARKOD"_qs, u"STOKADI"_qs, u"STOKHAR_MIKTAR"_qs,
                    u"STOKHAR_TLBIRIMFIYATI"_qs, u"STOKHAR_TLTUTAR"_qs, u"STOKHAR_INDIRIM1"_qs, u"KDV"_qs,
                    u"STOKHAR_TOPLAMINDIRIM"_qs, u"STOKHAR_NETTLBIRIMFIYATI"_qs, u"STOKHAR_NETTLTUTAR"_qs,
                    u"STOKHAR_TLVERGI"_qs, u"STOKHAR_SAAT"_qs});

        static const char16_t* kCustomerNotes[] = {u"", u"Acil gönderim rica ederiz.", u"Faturayı şirket adına kesiniz.",
                                                   u"", u"Parçaları tek koli yapınız lütfen."};
        static const char16_t* kOurNotes[] = {u"", u"Siparişiniz onaylandı, yarın sevk edilecek.",
                                              u"Eksik parçalar tedarik edilince gönderilecek.", u""};

        int orderId = 5000;
        int lineId = 70000;
        int invoiceSerial = 100;
        const int customers = static_cast<int>(std::size(kCustomers));
        for (int ci = 0; ci < customers; ++ci) {
            const Customer& c = kCustomers[ci];
            // giver is a kullanicilar SIRANO: user 1 for the demo dealer, user 2 for rep 1's
            // customers, and user 4 for the rest.
            const int giver = c.number == kDemoDealerCustomer ? 1 : (c.rep == 1 ? 2 : 4);
            // An opening balance a year back that grows by 250 per customer index (1500.00 for the
            // first, 1750.00 for the second), due ten days later.
            newMovement(movement, c.number, m_today.addDays(-365), QStringLiteral("Devir Bakiyesi"),
                        QStringLiteral("DVR%1").arg(c.number), 1500.0 + 250.0 * ci, 0.0,
                        m_today.addDays(-355), QStringLiteral("Önceki dönemden devreden bakiye"));
            // Every customer but the overdue one pays it 15 days after it opened.
            if (c.number != kDemoOverdueCustomer)
                newCollection(movement, c.number, m_today.addDays(-350), 1500.0 + 250.0 * ci,
                              QStringLiteral("Havale"));

            // The demo dealer has an order in every state; the others a few each.
            const int orders = c.number == kDemoDealerCustomer ? 7 : 3 + ci % 3;
            for (int k = 0; k < orders; ++k) {
                ++orderId;
                // Dates step back 12 days per remaining order and one more per customer index: the
                // dealer's 7 orders (index 0) fall 84, 72 and so on down to 12 days before today.
                const QDate orderDate = m_today.addDays(-(orders - k) * 12 - ci);
                // States cycle from 1 to 6 starting at the customer index, so the dealer's 7
                // orders cover all six states, and state 1 twice.
                const int state = (ci + k) % 6 + 1;
                const int kind = 1 + m_rng.below(3);
                // The firm follows the drawn cargo kind to match KARGOTURU: kind 2 gives firm 3 or
                // 4.
                const int firm = kind * 2 - 1 + m_rng.below(2);
                // Every order is placed as "Alındı" and then run to its state (runOrder).
                run(order,
                    {orderId, c.number, isoDateTime(orderDate, 9 + k, 15 + ci), giver, 1 + m_rng.below(3),
                     kind, firm, kStateReceived, u16(kCustomerNotes[m_rng.below(5)]),
                     state > 1 ? u16(kOurNotes[m_rng.below(4)]) : QString(),
                     k % 3 == 1 ? QStringLiteral("Müşteriye özel fiyat uygulandı.") : QString()});

                struct Delivered
                {
                    const CatalogueItem* item;
                    double quantity, unitPrice, discountRate;
                };
                std::vector<Delivered> delivered;
                std::vector<DemoLine> orderLines;
                // One to five lines taken 7 pool positions apart from a random start.
                const int lines = m_rng.between(1, 5);
                const int first = m_rng.below(static_cast<int>(m_pool.size()));
                for (int l = 0; l < lines; ++l) {
                    const CatalogueItem& it = poolItem(first + l * 7);
                    const double quantity = m_rng.between(1, 10);
                    const double unitPrice = unitPriceOf(it);
                    // Campaign lines carry no customer discount; the others get the customer's
                    // rate.
                    const double rate = it.campaign ? 0.0 : c.discount;
                    const LineAmounts a = priceLine(quantity, unitPrice, rate, it.vat);
                    double shipped = 0;
                    // Only shipped orders deliver: half of a line, rounded down, for 25 draws in
                    // 100, otherwise all of it; a quantity of 1 halved delivers nothing, so that
                    // line stays off the invoice.
                    if (state == 6)
                        shipped = m_rng.percent(25) ? std::floor(quantity / 2) : quantity;
                    ++lineId;
                    // The line is written with nothing delivered yet (TESLIMEDILEN 0, KALAN the
                    // whole quantity); runOrder then records deliveries through the store.
                    run(line, {lineId,     orderId,     it.stockNo,
                               it.barcode, it.name,     quantity,
                               it.price,   unitPrice,   rate,
                               it.vat,     it.campaign, a.gross,
                               a.discount, a.netUnit,   a.net,
                               a.tax,      a.total,     0.0,
                               quantity,   giver,       isoDateTime(orderDate.addDays(-(l % 2)), 8, 30 + l)});
                    orderLines.push_back(DemoLine{lineId, quantity, shipped});
                    if (shipped > 0)
                        delivered.push_back(Delivered{&it, shipped, unitPrice, rate});
                }
                // Runs after the lines are written, because the store's operations act on the
                // stored lines.
                runOrder(orderId, state, orderLines, orderDate, giver);
                if (delivered.empty())
                    continue;

                // A shipped order is invoiced the next day; the invoice falls due after the customer's term.
                const QDate invoiceDate = orderDate.addDays(1);
                const QDate due = invoiceDate.addDays(c.term);
                // Gross, discount and tax are summed line by line with each step rounded, then net
                // and total come from those sums.
                double gross = 0, discount = 0, tax = 0;
                for (const Delivered& d : delivered) {
                    const LineAmounts a = priceLine(d.quantity, d.unitPrice, d.discountRate, d.item->vat);
                    gross = round2(gross + a.gross);
                    discount = round2(discount + a.discount);
                    tax = round2(tax + a.tax);
                }
                const double net = round2(gross - discount);
                const double total = round2(net + tax);
                // The current year and a running serial from 101, giving VLN, the year and 000101
                // for the first invoice.
                const QString number = QStringLiteral("VLN%1%2").arg(m_today.year()).arg(++invoiceSerial, 6, 10, QLatin1Char('0'));
                // The movement debits the customer by the invoice total, and its number becomes
                // the invoice's IDNO, which links the two tables.
                const int movementId = newMovement(movement, c.number, invoiceDate, QStringLiteral("Satış Faturası"), number,
                                                   total, 0.0, due, QStringLiteral("Sipariş %1").arg(orderId));
                run(invoice, {movementId, number, QStringLiteral("Satış Faturası"), isoDate(invoiceDate), c.rep, c.term,
                              QStringLiteral("IRS%1").arg(invoiceSerial, 6, 10, QLatin1Char('0')), isoDate(invoiceDate),
                              QStringLiteral("Satış İrsaliyesi"), orderId, QStringLiteral("SIP%1").arg(orderId),
                              isoDate(orderDate), gross, discount, net, tax, total});
                for (const Delivered& d : delivered) {
                    const LineAmounts a = priceLine(d.quantity, d.unitPrice, d.discountRate, d.item->vat);
                    run(invoiceLine, {movementId, d.item->stockNo, d.item->barcode, d.item->name, d.quantity, d.unitPrice,
                                      a.gross, d.discountRate, d.item->vat, a.discount, a.netUnit, a.net, a.tax,
                                      QStringLiteral("10:30")});
                }
                // Invoices that fell due are paid on time, except by the overdue customer.
                if (due <= m_today && c.number != kDemoOverdueCustomer)
                    newCollection(movement, c.number, due, total, k % 2 ? QStringLiteral("Çek") : QStringLiteral("Havale"));
            }
        }

        // The overdue customer's old invoice, three months past due and unpaid.
        const QDate oldInvoice = m_today.addDays(-120);
        // The overdue customer's extra invoice takes the serial after the recent orders' invoices.
        const QString oldNumber = QStringLiteral("VLN%1%2").arg(m_today.year()).arg(++invoiceSerial, 6, 10, QLatin1Char('0'));
        // Fixed amounts: six pieces at 1200.00 make 7200.00, plus 1440.00 VAT at 20 percent for
        // 8640.00, due after 30 days and so 90 days past due today.
        const int oldId = newMovement(movement, kDemoOverdueCustomer, oldInvoice, QStringLiteral("Satış Faturası"), oldNumber,
                                      8640.0, 0.0, oldInvoice.addDays(30), QStringLiteral("Akü ve şarj grubu"));
        // No dispatch note or order stands behind it, so those columns stay empty or NULL.
        run(invoice, {oldId, oldNumber, QStringLiteral("Satış Faturası"), isoDate(oldInvoice), 2, 30, QString(), QVariant(),
                      QString(), QVariant(), QString(), QVariant(), 7200.0, 0.0, 7200.0, 1440.0, 8640.0});
        // The line names the first pool item at the fixed price, not the item's own price.
        const CatalogueItem& battery = poolItem(0);
        run(invoiceLine, {oldId, battery.stockNo, battery.barcode, battery.name, 6.0, 1200.0, 7200.0, 0.0, 20.0, 0.0,
                          1200.0, 7200.0, 1440.0, QStringLiteral("15:10")});

        // A return invoice and a payment to a customer, so the statement shows every kind of movement.
        const CatalogueItem& returned = cheapPoolItem();
        // One piece at list price with a fixed 10 percent discount.
        const LineAmounts back = priceLine(1, returned.price, 10, returned.vat);
        // Serial 1 of the return numbers; the history's returns number from 2.
        const QString returnNumber = QStringLiteral("VLI%1%2").arg(m_today.year()).arg(1, 6, 10, QLatin1Char('0'));
        // A return credits the dealer's account by the line's total and has no due date.
        const int returnId = newMovement(movement, kDemoDealerCustomer, m_today.addDays(-20), QStringLiteral("İade Faturası"),
                                         returnNumber, 0.0, back.total, QVariant(), QStringLiteral("Hatalı parça iadesi"));
        run(invoice, {returnId, returnNumber, QStringLiteral("İade Faturası"), isoDate(m_today.addDays(-20)), 1, 0, QString(),
                      QVariant(), QString(), QVariant(), QString(), QVariant(), back.gross, back.discount, back.net, back.tax,
                      back.total});
        run(invoiceLine, {returnId, returned.stockNo, returned.barcode, returned.name, 1.0, returned.price, back.gross, 10.0,
                          returned.vat, back.discount, back.netUnit, back.net, back.tax, QStringLiteral("11:45")});
        // A payment back to customer 1002 is a debit; its collection row carries the same movement
        // number.
        const int refund = newMovement(movement, 1002, m_today.addDays(-15), QStringLiteral("Tediye"),
                                       QStringLiteral("TED000001"), 350.0, 0.0, QVariant(),
                                       QStringLiteral("Fazla ödeme iadesi"));
        collectionRow(refund, m_today.addDays(-15), QStringLiteral("Havale"), 350.0, QStringLiteral("Fazla ödeme iadesi"));

        // Must run before the history: it takes SPOS000001 and virtual POS row 1, and the
        // history's card payments number from 2.
        loadCardPayment(movement);
        // The counters go in by reference, so the history goes on from the numbers used above.
        loadAccountHistory(movement, order, line, invoice, invoiceLine, orderId, lineId, invoiceSerial);
    }

    // A year of business of several customers before their recent orders: a shipped order every month,
    // invoiced the next day from what was delivered, and paid when due in turn in cash, by cheque, by
    // transfer (one in euros) and by card through the virtual terminal (with its receipt); now and then
    // a return invoice for one piece of a delivered line, and a payment back for what was paid over.
    // One customer ends with a credit balance (an advance). Random draws of their own, so the rest of
    // the demo data stays as it was.
    void loadAccountHistory(Writer& movement, Writer& order, Writer& line, Writer& invoice,
                            Writer& invoiceLine, int& orderId, int& lineId, int& invoiceSerial)
    {
        // A generator of its own, so these draws do not shift m_rng's sequence.
        Prng rng(0x5EC0DA7A);
        Writer pos =
            writer(u"sanalpos_odemeler"_qs, {u"SIRANO"_qs, u"IDNO"_qs, u"CARINO"_qs, u"TARIH"_qs, u"TUTAR"_qs,
                                             u"TAKSIT"_qs, u"KARTSAHIBI"_qs, u"KARTNO"_qs, u"ONAYKODU"_qs});
        // Customers that have shipped orders anyway, so the selection's lists by order state stay as they
        // are.
        static const char16_t* kHolders[] = {u"HÜSEYİN ÖZ", u"İBRAHİM DOĞAN", u"IŞIL IŞIK", u"ŞÜKRÜ ŞAHİN",
                                             u"GÖKHAN GÖKÇE"};
        // Each number is looked up in kCustomers; kHolders runs parallel to it and gives the card
        // holder name at the same index.
        static const int kHistoryCustomers[] = {1001, 1004, 1005, 1006, 1009};
        int payment = 1;
        int returnSerial = 1;
        // Pre-incremented, so the first cheque is CEK-4101.
        int chequeSerial = 4100;
        // Counts every payment across all customers, so the way of paying rotates through the
        // whole history, not per customer.
        int ways = 0;
        for (int hi = 0; hi < static_cast<int>(std::size(kHistoryCustomers)); ++hi) {
            const Customer* c = nullptr;
            for (const Customer& x : kCustomers)
                if (x.number == kHistoryCustomers[hi])
                    c = &x;
            const int giver = c->number == kDemoDealerCustomer ? 1 : (c->rep == 1 ? 2 : 4);
            // Eight monthly orders, from 11 months back to 4, at 30 days a month and shifted one
            // day per customer index.
            for (int month = 11; month >= 4; --month) {
                ++orderId;
                const QDate placed = m_today.addDays(-month * 30 - hi);
                // Every history order uses delivery option, cargo kind and firm 1, and is run to
                // shipped below.
                run(order, {orderId, c->number, isoDateTime(placed, 10, 10 + hi), giver, 1, 1, 1,
                            kStateReceived, QString(), QStringLiteral("Sevk edildi."), QString()});
                std::vector<DemoLine> lines;
                struct Shipped
                {
                    const CatalogueItem* item;
                    double quantity, unitPrice, rate;
                };
                std::vector<Shipped> shipped;
                const int count = rng.between(1, 3);
                const int first = rng.below(static_cast<int>(m_pool.size()));
                for (int l = 0; l < count; ++l) {
                    const CatalogueItem& it = poolItem(first + l * 11);
                    const double quantity = rng.between(2, 8);
                    const double unitPrice =
                        it.price; // campaign prices are recent: a year ago the list price
                    const LineAmounts a = priceLine(quantity, unitPrice, c->discount, it.vat);
                    ++lineId;
                    run(line, {lineId,     orderId,   it.stockNo,
                               it.barcode, it.name,   quantity,
                               it.price,   unitPrice, c->discount,
                               it.vat,     0,         a.gross,
                               a.discount, a.netUnit, a.net,
                               a.tax,      a.total,   0.0,
                               quantity,   giver,     isoDateTime(placed, 10, 5 + l)});
                    // Shipped equals ordered, so runOrder delivers each line whole before
                    // shipping.
                    lines.push_back(DemoLine{lineId, quantity, quantity});
                    shipped.push_back(Shipped{&it, quantity, unitPrice, c->discount});
                }
                runOrder(orderId, kStateShipped, lines, placed, giver);

                const QDate invoiceDate = placed.addDays(1);
                const QDate due = invoiceDate.addDays(c->term);
                double gross = 0, discount = 0, tax = 0;
                for (const Shipped& d : shipped) {
                    const LineAmounts a = priceLine(d.quantity, d.unitPrice, d.rate, d.item->vat);
                    gross = round2(gross + a.gross);
                    discount = round2(discount + a.discount);
                    tax = round2(tax + a.tax);
                }
                const double net = round2(gross - discount);
                const double total = round2(net + tax);
                // The year is the invoice's own, so invoices dated in the previous year carry that
                // year.
                const QString number = QStringLiteral("VLN%1%2")
                                           .arg(invoiceDate.year())
                                           .arg(++invoiceSerial, 6, 10, QLatin1Char('0'));
                const int invoiceId =
                    newMovement(movement, c->number, invoiceDate, QStringLiteral("Satış Faturası"), number,
                                total, 0.0, due, QStringLiteral("Sipariş %1").arg(orderId));
                run(invoice,
                    {invoiceId, number, QStringLiteral("Satış Faturası"), isoDate(invoiceDate), c->rep,
                     c->term, QStringLiteral("IRS%1").arg(invoiceSerial, 6, 10, QLatin1Char('0')),
                     isoDate(invoiceDate), QStringLiteral("Satış İrsaliyesi"), orderId,
                     QStringLiteral("SIP%1").arg(orderId), isoDate(placed), gross, discount, net, tax,
                     total});
                for (const Shipped& d : shipped) {
                    const LineAmounts a = priceLine(d.quantity, d.unitPrice, d.rate, d.item->vat);
                    run(invoiceLine, {invoiceId, d.item->stockNo, d.item->barcode, d.item->name, d.quantity,
                                      d.unitPrice, a.gross, d.rate, d.item->vat, a.discount, a.netUnit, a.net,
                                      a.tax, QStringLiteral("11:%1").arg(10 + month)});
                }

                // Every third month of some customers: one piece of the first line comes back.
                double owed = total;
                // Months 10, 7 and 4 qualify, and only for customers 1006, 1004 and the demo
                // dealer.
                if (month % 3 == 1 &&
                    (c->number == 1006 || c->number == 1004 || c->number == kDemoDealerCustomer)) {
                    const Shipped& d = shipped.front();
                    const LineAmounts back = priceLine(1, d.unitPrice, d.rate, d.item->vat);
                    // Returned six days after the invoice; the return's note names that invoice
                    // number.
                    const QDate returned = invoiceDate.addDays(6);
                    const QString returnNumber = QStringLiteral("VLI%1%2")
                                                     .arg(returned.year())
                                                     .arg(++returnSerial, 6, 10, QLatin1Char('0'));
                    const int returnId = newMovement(
                        movement, c->number, returned, QStringLiteral("İade Faturası"), returnNumber, 0.0,
                        back.total, QVariant(), QStringLiteral("%1 faturasından iade").arg(number));
                    run(invoice,
                        {returnId, returnNumber, QStringLiteral("İade Faturası"), isoDate(returned), c->rep,
                         0, QString(), QVariant(), QString(), orderId, QStringLiteral("SIP%1").arg(orderId),
                         isoDate(placed), back.gross, back.discount, back.net, back.tax, back.total});
                    run(invoiceLine, {returnId, d.item->stockNo, d.item->barcode, d.item->name, 1.0,
                                      d.unitPrice, back.gross, d.rate, d.item->vat, back.discount,
                                      back.netUnit, back.net, back.tax, QStringLiteral("15:40")});
                    // What is owed drops by the return's total, so the payment below settles
                    // exactly the rest.
                    owed = round2(owed - back.total);
                }

                // Paid when due, by each way in turn.
                const int way = ways++ % 4;
                // Way 0 is cash, 1 a cheque, 2 a transfer (in euros for customer 1004) and 3 a
                // card.
                if (way == 0) {
                    payment_(movement, c->number, due, owed, QStringLiteral("Nakit"),
                             QStringLiteral("MKB%1").arg(orderId), QVariant(),
                             QStringLiteral("Kasaya nakit ödeme"));
                } else if (way == 1) {
                    const QString cheque = QStringLiteral("CEK-%1").arg(++chequeSerial);
                    // The cheque's own due, 45 days after the invoice's, goes into the collection
                    // row and into its note as dd.MM.yyyy.
                    payment_(movement, c->number, due, owed, QStringLiteral("Çek"), cheque,
                             QVariant(due.addDays(45)),
                             QStringLiteral("Müşteri çeki, vadesi %1")
                                 .arg(due.addDays(45).toString(u"dd.MM.yyyy"_qs)));
                } else if (way == 2 && c->number == 1004) {
                    // In euros, at the day's rate.
                    const double rate = 35.0 + month * 0.25;
                    // The rate rises 0.25 per month back: month 8 gives 37.00, and 3700.00 owed
                    // becomes 100.00 EUR.
                    const double euros = round2(owed / rate);
                    // Written without payment_, so the collection row can carry EUR as kind and
                    // currency, with the rate and the euro amount.
                    const int id = newMovement(
                        movement, c->number, due, QStringLiteral("Tahsilat"),
                        QStringLiteral("HVL-EUR-%1").arg(orderId), 0.0, owed, QVariant(),
                        QStringLiteral("EUR havale (%1 EUR)").arg(QString::number(euros, 'f', 2)));
                    collectionRowFull(id, due, QStringLiteral("Havale"), QStringLiteral("EUR"),
                                      QStringLiteral("HVL-EUR-%1").arg(orderId), QVariant(), owed,
                                      QStringLiteral("EUR"), rate, euros, QStringLiteral("Döviz havalesi"));
                } else if (way == 2) {
                    payment_(movement, c->number, due, owed, QStringLiteral("Havale"),
                             QStringLiteral("HVL-%1").arg(orderId), QVariant(),
                             QStringLiteral("Banka havalesi"));
                } else {
                    // payment_ writes the movement and its row; a virtual POS row then follows
                    // with the movement number.
                    const int id =
                        payment_(movement, c->number, due, owed, QStringLiteral("Kredi Kartı"),
                                 QStringLiteral("SPOS%1").arg(payment + 1, 6, 10, QLatin1Char('0')),
                                 QVariant(), QStringLiteral("Sanal pos ile kredi kartı ödemesi"));
                    // payment starts at 1 and rises before the row, so the first history card
                    // payment is SPOS000002 with SIRANO 2, after loadCardPayment's.
                    ++payment;
                    // Sixteen digits: four fixed, then eight and four drawn.
                    QString card = rng.percent(50) ? u"5401"_qs : u"4543"_qs;
                    card += QString::number(rng.between(10000000, 99999999));
                    card += QString::number(rng.between(1000, 9999));
                    const QString approval = QString::number(rng.between(100000, 999999));
                    // Instalments alternate: 1 in odd months and 3 in even ones.
                    run(pos, {payment, id, c->number, isoDateTime(due, 15, 20 + month), owed,
                              month % 2 ? 1 : 3, u16(kHolders[hi]), card, approval});
                }
                // Gökçe once paid 150.00 over and got it back in cash.
                if (c->number == 1009 && month == 6) {
                    // An extra 150.00 transfer the day after the due date, then a 150.00 Tediye
                    // debit two days later, which leaves the balance as it was.
                    payment_(movement, c->number, due.addDays(1), 150.0, QStringLiteral("Havale"),
                             QStringLiteral("HVL-F%1").arg(orderId), QVariant(),
                             QStringLiteral("Fazla havale"));
                    const int back =
                        newMovement(movement, c->number, due.addDays(3), QStringLiteral("Tediye"),
                                    QStringLiteral("TED%1").arg(orderId), 150.0, 0.0, QVariant(),
                                    QStringLiteral("Fazla ödemenin nakit iadesi"));
                    collectionRowFull(back, due.addDays(3), QStringLiteral("Nakit"), QStringLiteral("TL"),
                                      QStringLiteral("TED%1").arg(orderId), QVariant(), 150.0,
                                      QStringLiteral("TL"), 1.0, 0.0, QStringLiteral("Fazla ödeme iadesi"));
                }
            }
        }
        // Işık Motor pays in advance: it ends with a credit balance of 1,250.00.
        const qint64 owes = m_balance.value(1005);
        // owes is in kuruş; adding 125000 and dividing by 100 pays the balance plus 1,250.00. A
        // balance of 300000 kuruş pays 4250.00 and ends at a credit of 1,250.00, so this must stay
        // customer 1005's last movement.
        const double advance = static_cast<double>(owes + 125000) / 100.0;
        payment_(movement, 1005, m_today.addDays(-3), advance, QStringLiteral("Havale"),
                 QStringLiteral("HVL-AVANS-1005"), QVariant(), QStringLiteral("Avans ödemesi"));
    }

    // A collection ("Tahsilat") of one row; its movement number.
    int payment_(Writer& movement, int customer, const QDate& date, double amount, const QString& how,
                 const QString& document, const QVariant& due, const QString& note)
    {
        // The movement's note names the way of paying; the row gets the caller's own note.
        const int id = newMovement(movement, customer, date, QStringLiteral("Tahsilat"), document, 0.0,
                                   amount, QVariant(), QStringLiteral("%1 ile ödeme").arg(how));
        // Always in TL at rate 1 with no foreign amount.
        collectionRowFull(id, date, how, QStringLiteral("TL"), document, due, amount, QStringLiteral("TL"),
                          1.0, 0.0, note);
        return id;
    }

    // Writes one collection row with every column: REF is "R" plus the movement number, and the
    // time is always 14:35.
    void collectionRowFull(int movementId, const QDate& date, const QString& how, const QString& kind,
                           const QString& document, const QVariant& due, double amount,
                           const QString& currency, double rate, double foreign, const QString& note)
    {
        Writer row =
            writer(u"tahsilat_satirlari"_qs,
                   {u"IDNO"_qs, u"TARIH"_qs, u"TURU"_qs, u"CINS"_qs, u"EVRAKNO"_qs, u"VADE"_qs, u"TUTAR"_qs,
                    u"KUR"_qs, u"KURTL"_qs, u"ACIKLAMA"_qs, u"DOVIZTUTAR"_qs, u"REF"_qs, u"SAAT"_qs});
        // Only a valid date becomes ISO text; an empty QVariant stays NULL.
        const QVariant dueText =
            due.canConvert<QDate>() && due.toDate().isValid() ? QVariant(isoDate(due.toDate())) : QVariant();
        run(row, {movementId, isoDate(date), how, kind, document, dueText, amount, currency, rate, note,
                  foreign, QStringLiteral("R%1").arg(movementId), QStringLiteral("14:35")});
    }

    // The order state numbers the store's state changes take; state 2 has no name here and is
    // reached only as a step of moveTo.
    static constexpr int kStateReceived = 1;    // "Alındı"
    static constexpr int kStateSeen = 3;        // "Görüldü"
    static constexpr int kStatePartlyReady = 4; // "Parçalı Hazırlandı"
    static constexpr int kStateReady = 5;       // "Hazırlandı"
    static constexpr int kStateShipped = 6;     // "Sevk Edildi"

    // An order line as it was ordered, and what of it a shipped order delivered.
    struct DemoLine
    {
        // The order line's SIRANO, by which the store finds the line.
        qint64 lineNo;
        double quantity;
        // What a shipped order delivered of the line; other states ignore it.
        double shipped;
    };

    // An order placed as "Alındı" goes the way the distributor's staff run orders with the admin command
    // line, through the same store operations and with the same trace: approved, seen, then prepared
    // (deliveries: "Parçalı Hazırlandı" while something is open, "Hazırlandı" when nothing is) and
    // shipped. A "Parçalı Hazırlandı" order has half of its first line delivered (or the first line whole
    // when it is of one piece), a "Hazırlandı" order everything, a shipped one what `shipped` says. Some
    // customers cut a line down to half before it was prepared, and cancel what a shipment left open.
    void runOrder(qint64 orderNo, int state, const std::vector<DemoLine>& lines, const QDate& placed,
                  int giver)
    {
        const QString by = QStringLiteral("yönetici (demo)");
        // Starts at Alındı, the state every demo order is written with.
        int current = kStateReceived;
        int day = 0;
        // Steps only forward, one store change per call, each a day after the last at 10:00; a
        // change the store refuses stops the load.
        const auto moveTo = [&](int next) {
            if (next <= current)
                return;
            ++day;
            if (!m_store.changeOrderState(orderNo, current, next, by,
                                          isoDateTime(placed.addDays(day), 10, 0)))
                throw DatabaseError(QStringLiteral("Demo siparişi %1 ilerletilemedi").arg(orderNo));
            current = next;
        };
        // Reads the line's balance and sets what stays open, dated the current day at 16:00 and
        // done by the order's giver.
        const auto setOpen = [&](qint64 lineNo, double open, const QString& action) {
            const std::optional<store::BalanceLine> line = m_store.balanceLine(lineNo);
            if (!line || !m_store.setOpenBalance(lineNo, *line, open, action, giver,
                                                 isoDateTime(placed.addDays(day), 16, 0)))
                throw DatabaseError(QStringLiteral("Demo sipariş satırı %1 değiştirilemedi").arg(lineNo));
        };

        // Orders at or past Görüldü pass through 2 and then 3; an order in state 2 stops after one
        // step.
        for (int next = kStateReceived + 1; next <= std::min(state, kStateSeen); ++next)
            moveTo(next);
        // Orders that end at Alındı, state 2 or Görüldü get no deliveries.
        if (state <= kStateSeen) {
            // The customer wanted half of a line while the order waited.
            if (state > kStateReceived && orderNo % 2 == 1)
                for (const DemoLine& l : lines)
                    if (l.quantity >= 3) {
                        // floor keeps whole pieces: 7 leaves 3 open and a line of 3 leaves 1.
                        setOpen(l.lineNo, std::floor(l.quantity / 2), QStringLiteral("DEGISTIR"));
                        break;
                    }
            return;
        }

        // Each line delivers all for Hazırlandı, its shipped quantity for Sevk Edildi, and
        // otherwise nothing except for the Parçalı case below.
        std::vector<double> deliver(lines.size(), 0.0);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (state == kStateReady)
                deliver[i] = lines[i].quantity;
            else if (state == kStateShipped)
                deliver[i] = lines[i].shipped;
        }
        // A Parçalı order must leave something open: half of its first line when that has two or
        // more pieces, the whole first line when other lines stay open, and nothing for a
        // one-piece order.
        if (state == kStatePartlyReady) {
            if (lines.front().quantity >= 2)
                deliver.front() = std::floor(lines.front().quantity / 2);
            else if (lines.size() > 1)
                deliver.front() = lines.front().quantity;
        }
        // Deliveries fall the day after the last state change, at 14:00.
        ++day;
        double open = 0;
        bool any = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            // open adds up what no delivery covers, and decides between Parçalı Hazırlandı and
            // Hazırlandı below.
            open += lines[i].quantity - deliver[i];
            if (deliver[i] <= 0)
                continue;
            if (!m_store.deliverOrderLine(orderNo, lines[i].lineNo, deliver[i], by,
                                          isoDateTime(placed.addDays(day), 14, 0)))
                throw DatabaseError(QStringLiteral("Demo siparişi %1 teslim edilemedi").arg(orderNo));
            any = true;
        }
        if (any)
            moveTo(open > 0 ? kStatePartlyReady : kStateReady);
        else if (state == kStatePartlyReady)
            moveTo(kStatePartlyReady); // a one-piece order: set by hand
        // Shipping follows preparation; a shipped order with nothing delivered goes straight from
        // Görüldü.
        if (state == kStateShipped) {
            moveTo(kStateShipped);
            // What the shipment left open of its first such line, cancelled but for every third order.
            if (orderNo % 3 != 0)
                for (size_t i = 0; i < lines.size(); ++i)
                    if (deliver[i] < lines[i].quantity) {
                        // Only the first short line is cancelled, and orders numbered a multiple
                        // of 3 keep it open.
                        setOpen(lines[i].lineNo, 0, QStringLiteral("SIL"));
                        break;
                    }
        }
    }

    int newMovement(Writer& movement, int customer, const QDate& date, const QString& kind,
                    const QString& document, double debit, double credit, const QVariant& due,
                    const QString& note)
    {
        // Movement numbers are shared by every kind of movement.
        const int id = ++m_movementId;
        // Whole kuruş keep the sums exact: a 1500.00 debit adds 150000, and a 350.00 credit takes
        // 35000 away.
        m_balance[customer] += std::llround(debit * 100.0) - std::llround(credit * 100.0);
        // Only a valid date becomes text; QVariant() or an invalid date gives NULL.
        const QVariant dueText = due.canConvert<QDate>() && due.toDate().isValid() ? QVariant(isoDate(due.toDate())) : QVariant();
        // Every movement is timed at 10:00 on its date.
        run(movement, {id, customer, isoDateTime(date, 10, 0), kind, document, debit, credit, dueText, note});
        return id;
    }

    int newCollection(Writer& movement, int customer, const QDate& date, double amount, const QString& how)
    {
        // m_movementId + 1 is the number newMovement is about to take, so the document matches its
        // movement: THS020005 for movement 20005.
        const int id = newMovement(movement, customer, date, QStringLiteral("Tahsilat"),
                                   QStringLiteral("THS%1").arg(m_movementId + 1, 6, 10, QLatin1Char('0')), 0.0, amount,
                                   QVariant(), QStringLiteral("%1 ile ödeme").arg(how));
        collectionRow(id, date, how, amount, QStringLiteral("Fatura ödemesi"));
        return id;
    }

    void collectionRow(int movementId, const QDate& date, const QString& how, double amount, const QString& note)
    {
        Writer row = writer(u"tahsilat_satirlari"_qs,
                            {u"IDNO"_qs, u"TARIH"_qs, u"TURU"_qs, u"CINS"_qs, u"EVRAKNO"_qs, u"VADE"_qs,
                             u"TUTAR"_qs, u"ACIKLAMA"_qs, u"REF"_qs, u"SAAT"_qs});
        // A cheque gets a CEK document and a due date 30 days later; any other way gets an HVL
        // document and no due date.
        const bool cheque = how == u"Çek";
        run(row, {movementId, isoDate(date), how, QStringLiteral("TL"),
                  QStringLiteral("%1-%2").arg(cheque ? QStringLiteral("CEK") : QStringLiteral("HVL")).arg(movementId),
                  cheque ? QVariant(isoDate(date.addDays(30))) : QVariant(), amount, note,
                  QStringLiteral("R%1").arg(movementId), QStringLiteral("14:20")});
    }

    void loadCardPayment(Writer& movement)
    {
        const QDate paid = m_today.addDays(-5);
        const double amount = 2500.0;
        // 2500.00 credited to the dealer five days ago, with its collection row and virtual POS
        // row 1, which points back to it by movement number.
        const int id = newMovement(movement, kDemoDealerCustomer, paid, QStringLiteral("Tahsilat"), QStringLiteral("SPOS000001"),
                                   0.0, amount, QVariant(), QStringLiteral("Sanal pos ile kredi kartı ödemesi"));
        collectionRow(id, paid, QStringLiteral("Kredi Kartı"), amount, QStringLiteral("Sanal pos tahsilatı"));
        // The receipt is rendered from the payment whenever it is asked for: none is stored.
        Writer pos = writer(u"sanalpos_odemeler"_qs,
                            {u"SIRANO"_qs, u"IDNO"_qs, u"CARINO"_qs, u"TARIH"_qs, u"TUTAR"_qs, u"TAKSIT"_qs,
                             u"KARTSAHIBI"_qs, u"KARTNO"_qs, u"ONAYKODU"_qs});
        // The card number is stored masked.
        run(pos, {1, id, kDemoDealerCustomer, isoDateTime(paid, 16, 5), amount, 1, QStringLiteral("HÜSEYİN ÖZ"),
                  QStringLiteral("5401 **** **** 1234"), QStringLiteral("604211")});
    }

    void loadBaskets()
    {
        Writer basket = writer(u"sepet"_qs, {u"CARINO"_qs, u"STOKNO"_qs, u"BARKOD"_qs, u"STOKADI"_qs,
                                             u"MIKTAR"_qs, u"BIRIMFIYAT"_qs, u"INDIRIMORANI1"_qs, u"KDV"_qs,
                                             u"KAMPANYALI"_qs, u"TUTAR"_qs, u"INDIRIMTUTAR"_qs,
                                             u"NETBIRIMFIYAT"_qs, u"NETTUTAR"_qs, u"VERGITUTARI"_qs,
                                             u"KDVLITUTAR"_qs, u"SEC"_qs, u"VERENIDNO"_qs, u"TARIH"_qs});
        // Priced as the server prices a dealer's add: the catalogue's terms with the customer's discount.
        struct Line
        {
            int customer, poolIndex;
            double quantity, customerDiscount;
            // selected goes to SEC; giver is the user who added the line.
            int selected, giver;
        };
        // Pool indexes pick the items, and the discounts are the customers' own; two lines are
        // left unselected.
        const Line lines[] = {
            {kDemoDealerCustomer, 0, 2, 10, 1, 1},
            {kDemoDealerCustomer, 1, 1, 10, 1, 1},
            {kDemoDealerCustomer, 2, 4, 10, 0, 1},
            {kDemoDealerCustomer, 7, 1, 10, 1, 2},
            {1002, 3, 5, 5, 1, 2},
            {1002, 4, 2, 5, 1, 2},
            {1005, 5, 1, 7.5, 1, 4},
            {1008, 9, 3, 5, 1, 4},
            {1008, 11, 1, 5, 0, 4},
        };
        int minute = 0;
        for (const Line& l : lines) {
            const CatalogueItem& it = poolItem(l.poolIndex);
            CatalogueItemPrice item;
            item.listPrice = it.price;
            item.ownDiscount = it.ownDiscount;
            item.campaign = it.campaign == 1;
            item.campaignPrice = it.campaignPrice;
            CustomerTerms customer;
            customer.discount = l.customerDiscount;
            // CatalogueTerms picks the campaign or list price and the discount as the server does;
            // its campaign flag, not the item's, fills KAMPANYALI.
            const PriceTerms terms = CatalogueTerms(item, customer);
            const double unitPrice = terms.unitPrice;
            const double rate = terms.discount;
            const LineAmounts a = priceLine(l.quantity, unitPrice, rate, it.vat);
            // Each line is seven minutes after the last today, starting at 08:07.
            run(basket, {l.customer, it.stockNo, it.barcode, it.name, l.quantity, unitPrice, rate, it.vat, terms.campaign ? 1 : 0,
                         a.gross, a.discount, a.netUnit, a.net, a.tax, a.total, l.selected, l.giver,
                         isoDateTime(m_today, 8, minute += 7)});
        }
    }

    // Four announcements and three opening advertisements with pictures drawn for them, the animated
    // banner, a news text with a little markup; the rates come with the reference data.
    void loadNotices()
    {
        using Art = demo::NoticeArt;
        struct Screen
        {
            int kind, order;
            QString title, search;
            Art art;
            int fromDays, untilDays; // relative to today; 9999: open
        };
        const QString campaignFooter = QStringLiteral("Kampanya stoklarla sınırlıdır · VELUN B2B");
        // Kind 1 rows are announcements and kind 2 opening advertisements; order is the SIRA
        // within a kind, and search is written to ARAMA.
        const Screen screens[] = {
            {1, 1, QStringLiteral("Kış Kampanyası Başladı"), QStringLiteral("#KAMPANYA#"),
             Art{QStringLiteral("KIŞ KAMPANYASI"),
                 QStringLiteral("Akü, silecek ve antifrizde kış boyunca özel fiyatlar"),
                 QStringLiteral("%15"), campaignFooter, 0x0B3C6E, 0x1565C0, 0xE53935, Art::Motif::Battery},
             -3, 60},
            {1, 2, QStringLiteral("Yeni Gelen Ürünler"), QStringLiteral("#YENİ#"),
             Art{QStringLiteral("YENİ GELEN ÜRÜNLER"),
                 QStringLiteral("Bu ay kataloğumuza eklenen parçaları inceleyin"), QStringLiteral("YENİ"),
                 QStringLiteral("\"Yeni Stoklar\" sekmesinde · VELUN B2B"), 0x1B5E20, 0x43A047, 0xFFB300,
                 Art::Motif::NewBox},
             9999, 9999},
            {1, 3, QStringLiteral("Fren Sistemlerinde Yeni Marka: ÖZGÜÇ"), QStringLiteral("FREN"),
             Art{QStringLiteral("FREN SİSTEMLERİ"),
                 QStringLiteral("Yeni marka ÖZGÜÇ: disk, balata ve kaliperde geniş seçenek"), QString(),
                 QStringLiteral("Aramak için tıklayınız: FREN · VELUN B2B"), 0x37474F, 0x78909C, 0xF4511E,
                 Art::Motif::BrakeDisc},
             9999, 9999},
            {1, 4, QStringLiteral("Bayram Tatili Çalışma Saatleri"), QString(),
             Art{QStringLiteral("BAYRAM ÇALIŞMA SAATLERİ"),
                 QStringLiteral("Arife günü depomuz 13:00'e kadar açıktır; "
                                "siparişleriniz bayram sonrası ilk gün kargoda"),
                 QString(), QStringLiteral("İyi bayramlar dileriz · VELUN Otomotiv"), 0x4A148C, 0x7B1FA2,
                 0xFFC107, Art::Motif::Clock},
             9999, 9999},
            {2, 1, QStringLiteral("Akü ve Silecekte %15 İndirim"), QStringLiteral("#KAMPANYA#"),
             Art{QStringLiteral("AKÜ VE SİLECEKTE %15 İNDİRİM"),
                 QStringLiteral("Kampanyalı ürünleri görmek için resme tıklayınız"), QStringLiteral("%15"),
                 campaignFooter, 0xB71C1C, 0xE53935, 0x0D47A1, Art::Motif::Battery},
             -3, 60},
            {2, 2, QStringLiteral("Yeni Ürünlerimizi İnceleyin"), QStringLiteral("#YENİ#"),
             Art{QStringLiteral("YENİ ÜRÜNLERİMİZ"),
                 QStringLiteral("Filtre ve fren gruplarında yeni gelen kalemler"), QStringLiteral("YENİ"),
                 QStringLiteral("Tıklayınız: Yeni Stoklar · VELUN B2B"), 0x004D40, 0x00897B, 0xFFB300,
                 Art::Motif::Filter},
             9999, 9999},
            {2, 3, QStringLiteral("Fren Balatasında Stok Fırsatı"), QStringLiteral("BALATA"),
             Art{QStringLiteral("FREN BALATASINDA STOK FIRSATI"),
                 QStringLiteral("Ön ve arka balata takımları hemen teslim"), QString(),
                 QStringLiteral("Tıklayınız: BALATA araması · VELUN B2B"), 0x263238, 0x546E7A, 0xFF6F00,
                 Art::Motif::BrakeDisc},
             9999, 9999},
        };
        Writer screen = writer(u"acilis_ekranlari"_qs, {u"TUR"_qs, u"SIRA"_qs, u"BASLIK"_qs, u"ARAMA"_qs,
                                                        u"RESIM"_qs, u"BASLANGIC"_qs, u"BITIS"_qs});
        // Both ends of a range use this NULL when their day is 9999.
        const QVariant open; // NULL: that end of the days is open
        for (const Screen& s : screens) {
            const bool announcement = s.kind == 1;
            // The picture size follows the kind, so each row's picture is drawn for its own
            // screen.
            const QByteArray picture =
                demo::noticePicture(s.art, announcement ? 605 : 600, announcement ? 405 : 400);
            // Days count from today: -3 and 60 give a range from three days back to 60 days ahead.
            run(screen, {s.kind, s.order, s.title, s.search, picture,
                         s.fromDays == 9999 ? open : QVariant(isoDate(m_today.addDays(s.fromDays))),
                         s.untilDays == 9999 ? open : QVariant(isoDate(m_today.addDays(s.untilDays)))});
        }

        Writer banner = writer(u"bannerlar"_qs, {u"RESIM"_qs, u"SIRA"_qs});
        run(banner, {demo::bannerGif(), 1});

        Writer news = writer(u"kayan_yazilar"_qs, {u"METIN"_qs, u"SIRA"_qs});
        // The text carries HTML tags for bold, colour and italics.
        run(news,
            {QStringLiteral(
                 "<b>VELUN B2B'ye hoş geldiniz!</b> Hafta içi saat 16:00'ya kadar verilen siparişler "
                 "aynı gün kargoya teslim edilir. <font color=\"#C62828\"><b>Kış kampanyası:</b> akü, "
                 "silecek ve antifrizde %15'e varan indirim!</font> <i>Yeni fren ve filtre ürünlerimizi "
                 "\"Yeni Stoklar\" sekmesinde inceleyin.</i>"),
             1});
    }

    void loadFiles()
    {
        Writer file = writer(u"dosyalar"_qs, {u"ACIKLAMA"_qs, u"DOSYAADI"_qs, u"DOSYAYOL"_qs, u"ICERIK"_qs,
                                              u"TARIH"_qs, u"SIRA"_qs});
        // Every file is dated 30 days before today.
        const QString date = isoDate(m_today.addDays(-30));
        // Two PDFs are generated on the spot and one UTF-8 text file is written, each stored with
        // its bytes in ICERIK.
        run(file, {QStringLiteral("%1 Fiyat Listesi").arg(m_today.year()), QStringLiteral("Fiyat_Listesi.pdf"),
                   QStringLiteral("belgeler/Fiyat_Listesi.pdf"),
                   demo::simplePdf(QStringLiteral("VELUN Fiyat Listesi %1").arg(m_today.year()),
                                   {QStringLiteral("Fiyatlarımıza KDV dahil değildir."),
                                    QStringLiteral("Kampanyalı ürünlerde stoklarla sınırlıdır.")}),
                   date, 1});
        run(file, {QStringLiteral("Kampanya Duyurusu"), QStringLiteral("Kampanya_Duyurusu.txt"),
                   QStringLiteral("belgeler/Kampanya_Duyurusu.txt"),
                   QStringLiteral("Değerli bayimiz,\nKış kampanyamız kapsamında akü, silecek ve antifriz ürünlerinde %15 "
                                  "indirim uygulanmaktadır.\nİyi çalışmalar dileriz.\nVELUN Otomotiv\n")
                       .toUtf8(),
                   date, 2});
        run(file, {QStringLiteral("İade ve Değişim Formu"), QStringLiteral("Iade_Formu.pdf"), QStringLiteral("belgeler/Iade_Formu.pdf"),
                   demo::simplePdf(QStringLiteral("İade ve Değişim Formu"),
                                   {QStringLiteral("Firma adı:"), QStringLiteral("Fatura no:"), QStringLiteral("İade nedeni:")}),
                   date, 3});
    }

    store::Store& m_store;
    const DemoOptions& m_options;
    QDate m_today;
    Prng m_rng;
    std::vector<CatalogueItem> m_pool; // the first items, which orders and baskets refer to
    // Incremented before use, so the first movement is 20001.
    int m_movementId = 20000;
    QHash<int, qint64> m_balance; // kuruş, by customer: debits less credits so far
};

} // namespace

// Checks the size before touching the store; migrate runs first so the tables exist, and the whole
// load runs inside the store's bulkLoad.
void loadDemoData(store::Store& store, const DemoOptions& options)
{
    // From 1 to 1,000,000 items; any other size throws DatabaseError before anything is written.
    if (options.items < 1 || options.items > 1000000)
        throw DatabaseError(QStringLiteral("Demo katalog boyu 1 ile 1.000.000 arasında olmalı (%1 verildi)").arg(options.items));
    store.migrate();
    store.bulkLoad([&] { DemoLoader(store, options).load(); });
}

} // namespace velun::appserver
