#include "server/admin/admin.h"

#include "server/admin/admincommands.h"

#include <unistd.h>

namespace velun::appserver {

namespace admin {

int Admin::run(const QStringList& args)
{
    const QString command = args.value(0);
    const QString sub = args.value(1);
    if (command.isEmpty())
        throw UsageError{QStringLiteral("Alt komut verilmedi")};
    if (command == u"help" || command == u"--help" || command == u"-h") {
        m_out << adminUsage();
        return 0;
    }
    if (command == u"init")
        return init(parseOptions(args, 1, {QStringLiteral("--db")}));
    if (command == u"demo")
        return demo(parseOptions(
            args, 1, {QStringLiteral("--db"), QStringLiteral("--items"), QStringLiteral("--machine")}));
    if (command == u"user") {
        const QStringList fields = {QStringLiteral("--db"),       QStringLiteral("--name"),
                                    QStringLiteral("--password"), QStringLiteral("--type"),
                                    QStringLiteral("--active"),   QStringLiteral("--customer"),
                                    QStringLiteral("--rep"),      QStringLiteral("--mail")};
        if (sub == u"add")
            return userAdd(parseOptions(args, 2, fields));
        if (sub == u"set")
            return userSet(parseOptions(args, 2, fields));
        if (sub == u"list")
            return userList(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("user add | set | list bekleniyor")};
    }
    if (command == u"machine") {
        if (sub == u"register")
            return machineRegister(parseOptions(
                args, 2, {QStringLiteral("--db"), QStringLiteral("--id"), QStringLiteral("--user")}));
        if (sub == u"unregister")
            return machineUnregister(parseOptions(args, 2, {QStringLiteral("--db"), QStringLiteral("--id")}));
        if (sub == u"list")
            return machineList(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("machine register | unregister | list bekleniyor")};
    }
    if (command == u"version") {
        if (sub == u"set")
            return versionSet(parseOptions(args, 2,
                                           {QStringLiteral("--db"), QStringLiteral("--installer"),
                                            QStringLiteral("--key"), QStringLiteral("--to")}));
        if (sub == u"show")
            return versionShow(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("version set | show bekleniyor")};
    }
    if (command == u"keygen")
        return keygen(parseOptions(args, 1, {QStringLiteral("--public"), QStringLiteral("--secret")}));
    if (command == u"import-catalogue")
        return importCsv(parseOptions(args, 1, {QStringLiteral("--db")}));
    if (command == u"import-movements")
        return importMovementsCsv(parseOptions(args, 1, {QStringLiteral("--db")}));
    if (command == u"copy")
        return copy(parseOptions(args, 1, {QStringLiteral("--from"), QStringLiteral("--to")}));
    if (command == u"order") {
        const QString db = QStringLiteral("--db");
        const QString order = QStringLiteral("--order");
        const QString by = QStringLiteral("--by");
        if (sub == u"list")
            return orderList(parseOptions(args, 2, {db, QStringLiteral("--customer")}));
        if (sub == u"show")
            return orderShow(parseOptions(args, 2, {db, order}));
        if (sub == u"state")
            return orderState(parseOptions(args, 2, {db, order, QStringLiteral("--state"), by}));
        if (sub == u"deliver")
            return orderDeliver(parseOptions(
                args, 2, {db, order, QStringLiteral("--line"), QStringLiteral("--quantity"), by}));
        throw UsageError{QStringLiteral("order list | show | state | deliver bekleniyor")};
    }
    if (command == u"account") {
        const QStringList fields = {QStringLiteral("--db"),       QStringLiteral("--customer"),
                                    QStringLiteral("--amount"),   QStringLiteral("--kind"),
                                    QStringLiteral("--document"), QStringLiteral("--due"),
                                    QStringLiteral("--date"),     QStringLiteral("--note"),
                                    QStringLiteral("--currency"), QStringLiteral("--rate")};
        if (sub == u"invoice")
            return accountInvoice(parseOptions(args, 2,
                                               {QStringLiteral("--db"), QStringLiteral("--order"),
                                                QStringLiteral("--date"), QStringLiteral("--document")}));
        if (sub == u"collect")
            return accountCollection(parseOptions(args, 2, fields), false);
        if (sub == u"pay")
            return accountCollection(parseOptions(args, 2, fields), true);
        throw UsageError{QStringLiteral("account invoice | collect | pay bekleniyor")};
    }
    if (command == u"notice") {
        const QString db = QStringLiteral("--db");
        const QString id = QStringLiteral("--id");
        const QString order = QStringLiteral("--order");
        if (sub == u"add")
            return noticeAdd(parseOptions(args, 2,
                                          {db, QStringLiteral("--kind"), QStringLiteral("--title"),
                                           QStringLiteral("--search"), QStringLiteral("--picture"),
                                           QStringLiteral("--from"), QStringLiteral("--until"), order}));
        if (sub == u"list")
            return noticeList(parseOptions(args, 2, {db}));
        if (sub == u"order")
            return noticeOrder(parseOptions(args, 2, {db, id, order}));
        if (sub == u"withdraw")
            return noticeWithdraw(parseOptions(args, 2, {db, id}));
        throw UsageError{QStringLiteral("notice add | list | order | withdraw bekleniyor")};
    }
    if (command == u"news") {
        if (sub == u"set")
            return newsSet(parseOptions(args, 2, {QStringLiteral("--db"), QStringLiteral("--text")}));
        if (sub == u"clear" || sub == u"show")
            return newsShowOrClear(parseOptions(args, 2, {QStringLiteral("--db")}), sub == u"clear");
        throw UsageError{QStringLiteral("news set | show | clear bekleniyor")};
    }
    if (command == u"banner") {
        if (sub == u"set")
            return bannerSet(parseOptions(args, 2, {QStringLiteral("--db")}));
        if (sub == u"clear")
            return bannerClear(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("banner set | clear bekleniyor")};
    }
    if (command == u"rates") {
        if (sub == u"set")
            return ratesSet(parseOptions(args, 2,
                                         {QStringLiteral("--db"), QStringLiteral("--usd"),
                                          QStringLiteral("--eur"), QStringLiteral("--date")}));
        if (sub == u"import")
            return ratesImport(parseOptions(args, 2, {QStringLiteral("--db")}));
        if (sub == u"show")
            return ratesShow(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("rates set | import | show bekleniyor")};
    }
    if (command == u"document") {
        const QString db = QStringLiteral("--db");
        if (sub == u"add")
            return documentAdd(parseOptions(args, 2,
                                            {db, QStringLiteral("--file"), QStringLiteral("--title"),
                                             QStringLiteral("--name"), QStringLiteral("--order"),
                                             QStringLiteral("--folder")}));
        if (sub == u"list")
            return documentList(parseOptions(args, 2, {db}));
        if (sub == u"withdraw")
            return documentWithdraw(parseOptions(args, 2, {db, QStringLiteral("--id")}));
        throw UsageError{QStringLiteral("document add | list | withdraw bekleniyor")};
    }
    if (command == u"mails") {
        if (sub == u"list")
            return mailsList(parseOptions(args, 2, {QStringLiteral("--db")}));
        throw UsageError{QStringLiteral("mails list bekleniyor")};
    }
    if (command == u"mail") {
        if (sub == u"config")
            return mailConfig(parseOptions(
                args, 2,
                {QStringLiteral("--db"), QStringLiteral("--host"), QStringLiteral("--port"),
                 QStringLiteral("--starttls"), QStringLiteral("--user"), QStringLiteral("--password"),
                 QStringLiteral("--from"), QStringLiteral("--requests-to"), QStringLiteral("--max-attempts"),
                 QStringLiteral("--retry-cap")}));
        throw UsageError{QStringLiteral("mail config bekleniyor")};
    }
    throw UsageError{QStringLiteral("Bilinmeyen alt komut: %1").arg(command)};
}

} // namespace admin

QString adminUsage()
{
    // The text is laid out as it is shown.
    // clang-format off
    return QStringLiteral(
        "Kullanım: velun-server ALT-KOMUT [SEÇENEKLER]\n"
        "\n"
        "  serve --db DOSYA [--listen ADRES] [--port 9090] [--threads N] [--io-threads 1]\n"
        "        [--max-connections 10000] [--idle-timeout 60] [--request-timeout 30] [--mail-poll 30]\n"
        "        [--login-failures 5] [--login-window 900] [--login-wait 60] [--login-proxy ADRES,...]\n"
        "                                           sunucuyu çalıştırır (N işçi: çekirdek sayısının\n"
        "                                           iki katı, en az 4; süreler saniye)\n"
        "  init --db DOSYA                          veritabanını oluşturur ya da şemasını günceller\n"
        "  demo --db DOSYA [--items N] [--machine MAKİNE-NO]\n"
        "                                           boş veritabanına demo verisi yükler (N: 1 - 1.000.000, 500)\n"
        "  user add --db DOSYA --name AD --password - [--type 1-4] [--active 0|1]\n"
        "           [--customer CARİNO] [--rep SATICINO] [--mail E-POSTA]\n"
        "                                           kullanıcı ekler (tip 3, aktif varsayılır)\n"
        "  user set --db DOSYA --name AD [--password -] [--type 1-4] [--active 0|1]\n"
        "           [--customer CARİNO] [--rep SATICINO] [--mail E-POSTA]\n"
        "                                           kullanıcıyı değiştirir (--customer 0: carisiz)\n"
        "  user list --db DOSYA                     kullanıcıları listeler\n"
        "  machine register --db DOSYA --id MAKİNE-NO --user AD\n"
        "                                           makineyi kullanıcıya kaydeder\n"
        "  machine unregister --db DOSYA --id MAKİNE-NO\n"
        "                                           makine kaydını siler\n"
        "  machine list --db DOSYA                  kayıtlı makineleri listeler\n"
        "  version set --db DOSYA SÜRÜM [--installer KURULUM-DOSYASI --key GİZLİ-ANAHTAR --to İNDİRME-KLASÖRÜ]\n"
        "                                           istemcilerin olması gereken sürümü ayarlar; --installer ile\n"
        "                                           önce kurulum dosyasını imzalayıp indirme sunucusunun\n"
        "                                           klasörüne koyar (exe/VelunSetup.exe ve exe/VelunSetup.exe.sig)\n"
        "  keygen --public AÇIK-ANAHTAR --secret GİZLİ-ANAHTAR\n"
        "                                           kurulum dosyalarını imzalamak için Ed25519 anahtar çifti üretir\n"
        "  version show --db DOSYA                  bu sürümü gösterir (varsayılan 13)\n"
        "  import-catalogue --db DOSYA KATALOG.csv  stok kalemlerini CSV dosyasından alır (ya hepsi ya hiçbiri)\n"
        "  mails list --db DOSYA                    kullanıcıların gönderdiği istek ve postaları durumlarıyla\n"
        "                                           (deneme sayısı, sonraki deneme, son hata) gösterir\n"
        "  mail config --db DOSYA [--host SUNUCU] [--port 25] [--starttls on|off] [--user AD]\n"
        "              [--password -] [--from ADRES] [--requests-to ADRES] [--max-attempts 10]\n"
        "              [--retry-cap 60]        postaların gönderileceği SMTP sunucusunu ayarlar; temsilciye\n"
        "                                           postalar temsilcinin adresine, istekler --requests-to\n"
        "                                           adresine gider; seçeneksiz: ayarları gösterir\n"
        "  order list --db DOSYA --customer CARİNO  carinin siparişlerini miktarları ve durumlarıyla listeler\n"
        "  order show --db DOSYA --order SİPARİŞ-NO siparişin satırlarını sipariş, teslim, iptal ve kalan\n"
        "                                           miktarlarıyla gösterir\n"
        "  order state --db DOSYA --order SİPARİŞ-NO --state DURUM [--by AD]\n"
        "                                           siparişi ileri bir duruma alır (DURUM: 1-6 ya da adı:\n"
        "                                           Alındı, Onaylandı, Görüldü, Parçalı Hazırlandı, Hazırlandı,\n"
        "                                           Sevk Edildi)\n"
        "  order deliver --db DOSYA --order SİPARİŞ-NO [--line SATIRNO [--quantity MİKTAR]] [--by AD]\n"
        "                                           teslimat kaydeder: satırın ya da bütün açık satırların\n"
        "                                           kalanı, ya da satırdan MİKTAR kadarı; sipariş \"Parçalı\n"
        "                                           Hazırlandı\" ya da \"Hazırlandı\" olur\n"
        "  account invoice --db DOSYA --order SİPARİŞ-NO [--date YYYY-AA-GG] [--document FATURA-NO]\n"
        "                                           siparişin teslim edilip henüz faturalanmamış kalemlerinden\n"
        "                                           satış faturası keser (cariye borç, vadesi carinin vadesi)\n"
        "  account collect --db DOSYA --customer CARİNO --amount TUTAR [--kind TÜR] [--document EVRAK-NO]\n"
        "                  [--due YYYY-AA-GG] [--date YYYY-AA-GG] [--note AÇIKLAMA] [--currency USD|EUR --rate KUR]\n"
        "                                           tahsilat kaydeder (cariye alacak); TÜR: Nakit (varsayılan), Çek,\n"
        "                                           Senet (ikisi vadeli), Havale, Kredi Kartı; TUTAR TL\n"
        "  account pay ... (aynı seçenekler)        tediye kaydeder: cariye yapılan ödeme (cariye borç)\n"
        "  import-movements --db DOSYA HAREKETLER.csv\n"
        "                                           muhasebeden cari hareketleri CSV dosyasından alır (ya hepsi\n"
        "                                           ya hiçbiri); kayıtlı bir hareket aynıysa atlanır\n"
        "  notice add --db DOSYA --kind duyuru|acilis --title BAŞLIK --picture RESİM [--search ARAMA]\n"
        "             [--from YYYY-AA-GG] [--until YYYY-AA-GG] [--order SIRA]\n"
        "                                           duyuru ya da açılış reklamı yayımlar (RESİM: JPEG ya da PNG,\n"
        "                                           en çok 2 MB; duyuru 605×405, açılış reklamı 600×400 JPEG;\n"
        "                                           ARAMA: #KAMPANYA#, #YENİ# ya da stok araması; günler dahil)\n"
        "  notice list --db DOSYA                   duyuruları ve açılış reklamlarını durumlarıyla listeler\n"
        "  notice order --db DOSYA --id NO --order SIRA\n"
        "                                           kaydın sırasını değiştirir (küçük sıra önce gösterilir)\n"
        "  notice withdraw --db DOSYA --id NO       kaydı yayından geri çeker\n"
        "  news set --db DOSYA --text METİN         kayan haber satırını ayarlar (basit HTML: <b>, <i>, <u>,\n"
        "                                           <font color=...>); news show, news clear\n"
        "  banner set --db DOSYA BANNER.gif         banner resmini ayarlar (hareketli GIF, 409×67, en çok 2 MB);\n"
        "                                           banner clear kaldırır\n"
        "  rates set --db DOSYA [--usd KUR] [--eur KUR] [--date YYYY-AA-GG]\n"
        "                                           döviz kurlarını TL olarak elle girer (en çok dört ondalık)\n"
        "  rates import --db DOSYA today.xml        Merkez Bankası'nın günlük kur dosyasından USD ve EUR döviz\n"
        "                                           satış kurlarını alır; rates show gösterir\n"
        "  document add --db DOSYA --file BELGE [--title AÇIKLAMA] [--name ADI] [--order SIRA] [--folder KLASÖR]\n"
        "                                           belgeyi Dosyalar sekmesinde yayımlar (en çok 50.282.496 bayt);\n"
        "                                           ADI: istemcinin kaydedeceği ad (varsayılan dosyanın adı);\n"
        "                                           dosya belge klasörüne kopyalanır (SQLite: DOSYA.belgeler;\n"
        "                                           PostgreSQL: ilk belgede --folder gerekli)\n"
        "  document list --db DOSYA                 belgeleri durumları, boyları ve SHA-256 özetleriyle listeler\n"
        "  document withdraw --db DOSYA --id NO     belgeyi yayından geri çeker\n"
        "  copy --from DOSYA --to postgresql://KULLANICI@SUNUCU:PORT/VERİTABANI\n"
        "                                           SQLite veritabanını boş bir PostgreSQL veritabanına\n"
        "                                           bütünüyle taşır ve satır sayılarını karşılaştırır\n"
        "\n"
        "--db DOSYA yerine PostgreSQL veritabanı da verilebilir: postgresql://KULLANICI[:ŞİFRE]@SUNUCU:PORT/VERİTABANI\n"
        "--password -: şifre uçbirimden (ekrana yazılmadan) sorulur ya da standart girdinin ilk satırından okunur;\n"
        "  komut satırında verilmez. Kullanıcı şifreleri veritabanında Argon2id özeti olarak saklanır.\n"
        "Kullanıcı tipleri: 1 satış temsilcisi, 2 satış yöneticisi, 3 bayi, 4 bayi (kampanyasız).\n"
        "CSV sütunları: BARKOD (zorunlu, anahtar), ADI ve FIYAT (yeni kalemde zorunlu), FINISHKOD, PKOD, DPKOD,\n"
        "  URETICIKODU, DIGERADI, MARKA, MODEL, OZELKOD, ANAGRUP, ALTGRUP, DEPARTMAN, RENK, BEDEN, BIRIM,\n"
        "  BARKODNO, KDV, ISK1-ISK4, KAMPANYALI, KAMPFIYAT, YENI, TEDARIKDURUMU (0-2), KRITIKMIKTAR,\n"
        "  OEM1, OEM2, ..., depo adları (ISTANBUL, ANTEP: eldeki miktar) ve DEPO_YOLDA (yoldaki miktar).\n"
        "  Ayraç ';', ',' ya da sekme; tırnaklı alanlar; UTF-8. Boş alan eski değeri korur.\n"
        "Hareket CSV sütunları: CARINO, TARIH (YYYY-AA-GG ya da GG.AA.YYYY [SS:DD]), TURADI (Devir Bakiyesi,\n"
        "  Satış Faturası, İade Faturası, Tahsilat, Tediye), EVRAK, BORC, ALACAK (zorunlu); VADE, ACIKLAMA;\n"
        "  tahsilat ve tediyede CINS (Nakit, Çek, Senet, Havale, Kredi Kartı), DOVIZ (TL, USD, EUR) ve KUR;\n"
        "  faturada KDVTUTAR ve INDIRIM. Tutarlar TL, en çok iki ondalık.\n"
        "\n"
        "Çıkış kodu: 0 tamam, 1 hata, 2 hatalı kullanım.\n");
    // clang-format on
}

namespace {

int runAdmin(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err, bool terminal)
{
    try {
        admin::Admin admin(in, out, err, terminal);
        const int code = admin.run(args);
        out.flush();
        return code;
    } catch (const admin::UsageError& e) {
        err << e.message << QStringLiteral("\n\n") << adminUsage();
        err.flush();
        return 2;
    } catch (const VelunError& e) {
        err << QStringLiteral("Hata: ") << e.message() << u'\n';
        err.flush();
        return 1;
    } catch (const std::exception& e) {
        err << QStringLiteral("Hata: ") << QString::fromUtf8(e.what()) << u'\n';
        err.flush();
        return 1;
    }
}

} // namespace

int runAdmin(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    return runAdmin(args, in, out, err, false);
}

int runAdmin(const QStringList& args)
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runAdmin(args, in, out, err, isatty(STDIN_FILENO) != 0);
}

} // namespace velun::appserver
