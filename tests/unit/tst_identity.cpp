// Machine identity: identify-block decoding, the drive component over a made-up device tree, the
// order and normalisation of the identifier's routes, adapter and address formatting, and one run
// of the real routes of this machine.
#include "platform/hddinfo.h"
#include "platform/identity.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace velun;
using namespace Qt::StringLiterals;
using namespace velun::platform;

// Tests the machine-identity code without touching the real system, except in the last test. It
// checks the decoding of 512-byte identify blocks and the listing and ordering of physical disks
// in a fake sysfs/udev/dev tree built in a temporary folder. It also checks the THDDInfo drive
// component's properties and error texts, the route order of MachineId through injected
// IdentitySources, alias tables, and the choice of adapter and local address. Helpers in the
// anonymous namespace build identify blocks (makeBlock, setWord, setAtaText, sealBlock) and device
// trees (DeviceTree); tests hand the tree's SystemPaths to every call so the code reads only that
// tree. The metatype declarations let the two enums serve as QTest data columns.
Q_DECLARE_METATYPE(velun::platform::TDriveType)
Q_DECLARE_METATYPE(velun::platform::TGetInfoMethod)

namespace {

// Stores a 16-bit word little-endian at byte 2*index. For example, word 1 = 0x1234 gives block[2]
// = 0x34 and block[3] = 0x12, which identifyBlockByteOrder writes by hand.
void setWord(IdentifyBlock& block, int index, quint16 value)
{
    // The low byte goes first, then the high byte.
    block[std::size_t(2 * index)] = std::uint8_t(value & 0xFF);
    block[std::size_t(2 * index + 1)] = std::uint8_t(value >> 8);
}

// Stores text the way a drive does: blank-padded, the first character of each pair in the high byte.
void setAtaText(IdentifyBlock& block, int firstWord, int wordCount, const QByteArray& text)
{
    // With truncation on, the text is padded with blanks or cut to exactly 2*wordCount bytes, so a
    // long text never spills into the next field; "01.01A01" fills its 4 words exactly.
    QByteArray padded = text.leftJustified(2 * wordCount, ' ', true);
    for (int i = 0; i < wordCount; ++i) {
        // The second character of each pair goes into the even (low) byte and the first into the
        // odd (high) byte, so "AB" is stored as the bytes 'B','A', which reads as word 0x4142.
        block[std::size_t(2 * (firstWord + i))] = std::uint8_t(padded[2 * i + 1]);
        block[std::size_t(2 * (firstWord + i) + 1)] = std::uint8_t(padded[2 * i]);
    }
}

// Field values for makeBlock. The defaults describe a fixed disk (config 0x0040) large enough to
// be sized by its LBA count; each test overrides only the fields it varies.
struct BlockLayout
{
    quint16 config = 0x0040;
    quint16 cylinders = 16383;
    quint16 heads = 16;
    quint16 sectorsPerTrack = 63;
    // 976773168 sectors; at 512 bytes each the expected size is 976773168 * 512.
    quint32 lba = 976773168;
    // Right-justified with leading blanks, as a drive stores it; the decoder is expected to trim
    // them.
    QByteArray serial = "     WD-WCC4N1234567";
    QByteArray revision = "01.01A01";
    QByteArray model = "WDC WD5000AAKX-00ERMA0";
};

// Word layout: 0 config, 1 cylinders, 3 heads, 4 bytes per track, 5 bytes per sector, 6 sectors
// per track, 10-19 serial (20 chars), 21 buffer size, 22 ECC bytes, 23-26 revision (8 chars),
// 27-46 model (40 chars), 60-61 LBA count. Every other word stays zero, so the block carries no
// integrity word.
IdentifyBlock makeBlock(const BlockLayout& signature)
{
    IdentifyBlock block{};
    setWord(block, 0, signature.config);
    setWord(block, 1, signature.cylinders);
    setWord(block, 3, signature.heads);
    // 32256 bytes per track is 63 sectors * 512 bytes, matching words 5 and 6.
    setWord(block, 4, 32256);
    setWord(block, 5, 512);
    setWord(block, 6, signature.sectorsPerTrack);
    setAtaText(block, 10, 10, signature.serial);
    // The buffer size is counted in 512-byte units; identifyBlockAllFields expects bufSize 16 *
    // 512 = 8192.
    setWord(block, 21, 16);
    setWord(block, 22, 4);
    setAtaText(block, 23, 4, signature.revision);
    setAtaText(block, 27, 20, signature.model);
    // The 32-bit LBA count spans two words, low word first.
    setWord(block, 60, quint16(signature.lba & 0xFFFF));
    setWord(block, 61, quint16(signature.lba >> 16));
    return block;
}

// Adds an integrity word: byte 510 gets the signature and byte 511 a checksum, so all 512 bytes
// sum to zero modulo 256.
void sealBlock(IdentifyBlock& block)
{
    block[510] = 0xA5;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 511; ++i)
        sum = std::uint8_t(sum + block[i]);
    // Two's-complement negation modulo 256. For example, if the first 511 bytes sum to 0x37, byte
    // 511 becomes 0xC9 and the total is 0x100, which wraps to 0.
    block[511] = std::uint8_t(-sum);
}

// A made-up /sys, /run/udev/data and /dev under one temporary folder.
class DeviceTree
{
public:
    // Points every SystemPaths member at a folder under the temporary directory and creates it, so
    // lookups run against this tree only; the whole tree goes away with the QTemporaryDir.
    DeviceTree()
    {
        paths.sysBlock = dir.filePath(QStringLiteral("sys/block"));
        paths.scsiHosts = dir.filePath(QStringLiteral("sys/class/scsi_host"));
        paths.scsiDevices = dir.filePath(QStringLiteral("sys/class/scsi_device"));
        paths.udevData = dir.filePath(QStringLiteral("run/udev/data"));
        paths.dev = dir.filePath(QStringLiteral("dev"));
        for (const QString& p : {paths.sysBlock, paths.scsiHosts, paths.scsiDevices, paths.udevData, paths.dev})
            QDir().mkpath(p);
    }

    // Makes sys/block/<name>/device a plain folder, not a link. When numbers is given, it also
    // writes the major:minor "dev" file that ties the disk to its run/udev/data/b<numbers> record,
    // e.g. "8:0" for b8:0.
    void addDisk(const QString& name, const QString& numbers = {})
    {
        QDir().mkpath(paths.sysBlock + u'/' + name + QStringLiteral("/device"));
        if (!numbers.isEmpty())
            write(QStringLiteral("sys/block/") + name + QStringLiteral("/dev"), numbers.toLatin1() + '\n');
    }

    // Takes a path relative to the temporary folder and creates missing parent folders first.
    void write(const QString& relativePath, const QByteArray& content)
    {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // On failure, QVERIFY marks the test failed and returns from this helper only; the caller
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A disk laid out as the kernel does it: /sys/block/<name> links to the disk's place in the device
    // tree and its "device" link to the device the disk belongs to (the parent of "block", or of the
    // disk itself for NVMe namespaces). description: "name place [removable] [card=SD|MMC]", place being the
    // path under /sys/devices. The device database keeps the serial diskSerialOf(name) for it.
    void addLinkedDisk(const QString& description)
    {
        // words[0] is the disk name, words[1] its place under sys/devices, and any further words
        // are flags.
        const QStringList words = description.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(words.size() >= 2, qPrintable(description));
        const QString& name = words[0];
        const QString place = dir.filePath(QStringLiteral("sys/devices/") + words[1]);
        const qsizetype blockAt = place.lastIndexOf(QStringLiteral("/block/"));
        // The owning device is the folder above "/block/". Without one (NVMe namespaces) it is the
        // disk's parent. Example: ".../0:0:0:0/block/sda" gives ".../0:0:0:0", and
        // ".../nvme/nvme0/nvme0n1" gives ".../nvme/nvme0".
        const QString device = blockAt >= 0 ? place.left(blockAt) : QFileInfo(place).absolutePath();
        QVERIFY(QDir().mkpath(place));
        // On Unix QFile::link makes a symbolic link, so sys/block/<name> resolves into sys/devices
        // the way the kernel lays it out.
        QVERIFY(QFile::link(place, paths.sysBlock + u'/' + name));
        QVERIFY(QFile::link(device, place + QStringLiteral("/device")));
        // Each linked disk gets its own number, 259:1, 259:2 and so on, so the udev records of
        // several disks never collide.
        const QString numbers = QStringLiteral("259:") + QString::number(++m_diskCount);
        write(QStringLiteral("sys/devices/") + words[1] + QStringLiteral("/dev"), numbers.toLatin1() + '\n');
        // "1" only when the description carries the word "removable"; every other disk reports
        // "0".
        write(QStringLiteral("sys/devices/") + words[1] + QStringLiteral("/removable"),
              words.contains(u"removable"_s) ? "1\n" : "0\n");
        for (const QString& word : words.mid(2))
            if (word.startsWith(u"card="))
                write(QDir(dir.path()).relativeFilePath(device) + QStringLiteral("/type"), word.mid(5).toLatin1() + '\n');
        // The udev record gives the disk the serial diskSerialOf(name), so the checks can tell
        // from the serial alone which disk was chosen.
        write(QStringLiteral("run/udev/data/b") + numbers, "E:ID_SERIAL_SHORT=" + diskSerialOf(name).toLatin1() + '\n');
    }

    // "sda" gives "SDA-0001". It is already upper case, so the upper-casing in MachineId leaves it
    // equal to what the database route returns.
    static QString diskSerialOf(const QString& disk) { return disk.toUpper() + QStringLiteral("-0001"); }

    QTemporaryDir dir;
    SystemPaths paths;

private:
    // Counts the linked disks; it numbers them from 1 in the order they are added.
    int m_diskCount = 0;
};

// The unit serial page as a disk answers it: type, page code, big-endian length, serial bytes.
QByteArray unitSerialPage(const QByteArray& serial, int announcedLength = -1)
{
    // announcedLength lets a test claim more bytes than follow. unitSerialPage("K7", 0x7FFF) gives
    // the header 00 80 7F FF and then only "K7", and the reader must stop at the end of the real
    // data.
    const int length = announcedLength < 0 ? int(serial.size()) : announcedLength;
    QByteArray page;
    // Byte 0 is peripheral type 0, byte 1 is page code 0x80, and bytes 2-3 are the length, high
    // byte first.
    page.append(char(0)).append(char(0x80)).append(char(length >> 8)).append(char(length & 0xFF));
    return page + serial;
}

// Runs the action and returns the text of an HddInfoError, or an empty string when nothing is
// thrown; any other exception passes through to the test.
QString hddErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HddInfoError& e) {
        return e.text();
    }
    return {};
}

// A marker value: a machineId data row that holds it in a column makes that route throw instead of
// answering.
const QString kThrow = QStringLiteral("<throws>");

QString answerOrThrow(const QString& value)
{
    // Throws the drive component's own error type; MachineId must treat it as a route with no
    // answer and go on to the next one.
    if (value == kThrow)
        throw HddInfoError(QStringLiteral("DeviceIoControl filed!"));
    return value;
}

} // namespace

// Slots run in their declared order, and cleanup runs after each one. checkFirstDisk is an
// ordinary private member, not a slot, so QTest never runs it on its own; it reads the data of
// whichever _data slot its caller belongs to.
class TestIdentity : public QObject
{
    Q_OBJECT

    // The order of a fixture machine's disks, and the first one through every route the identifier
    // takes: the device database, the drive component (both device names) and MachineId itself.
    void checkFirstDisk()
    {
        QFETCH(QStringList, disks);
        QFETCH(QStringList, order);
        // Each row entry is a description in the form addLinkedDisk parses.
        DeviceTree tree;
        for (const QString& disk : disks)
            tree.addLinkedDisk(disk);
        const SystemPaths& paths = tree.paths;
        // The order must match exactly, so a device that should be dropped (loop, zram, boot
        // areas) fails this check if it shows up.
        QCOMPARE(PhysicalDisks(paths), order);
        const QString serial = DeviceTree::diskSerialOf(order.first());
        QCOMPARE(FirstDiskSerial(paths), serial);
        QCOMPARE(DriveRouteSerial(QStringLiteral("PhysicalDrive0"), false, paths), serial);
        // Both device names and both queryAgain values must reach the first disk of the order, not
        // the disk whose name comes first.
        QCOMPARE(DriveRouteSerial(QStringLiteral("PhysicalDrive1"), true, paths), serial);
        THDDInfo info;
        info.setSystemPaths(paths);
        info.setDrive(TDrive::dPrimaryMaster);
        // dPrimaryMaster maps to the first disk of PhysicalDisks, not to the alphabetically first
        // name.
        QCOMPARE(info.diskName(), order.first());

        IdentitySources sources;
        sources.deviceDatabaseSerial = [&] { return FirstDiskSerial(paths); };
        sources.driveSerial = [&](const QString& name, bool queryAgain) {
            return DriveRouteSerial(name, queryAgain, paths);
        };
        // A fixed adapter address; if every disk route came back empty, MachineId would return it
        // and the comparison would fail.
        sources.macAddress = [] { return QStringLiteral("02-FC-00-00-00-01"); };
        // An empty alias table leaves the serial as it is.
        sources.aliases = [] { return QHash<QString, QString>(); };
        setIdentitySources(sources);
        QCOMPARE(MachineId(), serial);
        // The drive component alone (no device database) reaches the same disk.
        sources.deviceDatabaseSerial = [] { return QString(); };
        setIdentitySources(sources);
        QCOMPARE(MachineId(), serial);
    }

private slots:
    void initTestCase()
    {
        // environmentOverride shows that VELUN_MACHINE_ID bypasses every route, and aliasFile
        // shows that VELUN_MACHINE_ALIASES moves the alias file, so both are cleared before any
        // test.
        qunsetenv("VELUN_MACHINE_ID");
        qunsetenv("VELUN_MACHINE_ALIASES");
    }

    void cleanup()
    {
        // Default-constructed sources bring back the system's own routes, so a test's lambdas,
        // which capture its locals by reference, are not called after that test ends.
        setIdentitySources({});
        qunsetenv("VELUN_MACHINE_ID");
        qunsetenv("VELUN_MACHINE_ALIASES");
    }

    // --- identify block -------------------------------------------------------------------------

    void identifyBlockAllFields()
    {
        // The default layout from BlockLayout, with every field set.
        const IdentifyData d = DecodeIdentifyBlock(makeBlock({}));
        QCOMPARE(d.type, TDriveType::dtFixed);
        QCOMPARE(d.cylsTotal, quint16(16383));
        QCOMPARE(d.headTotal, quint16(16));
        QCOMPARE(d.bpt, quint16(32256));
        QCOMPARE(d.bps, quint16(512));
        QCOMPARE(d.spt, quint16(63));
        QCOMPARE(d.serial, QStringLiteral("WD-WCC4N1234567"));
        QCOMPARE(d.revision, QStringLiteral("01.01A01"));
        QCOMPARE(d.model, QStringLiteral("WDC WD5000AAKX-00ERMA0"));
        // Buffer word 21 holds 16, counted in 512-byte units.
        QCOMPARE(d.bufSize, quint32(16 * 512));
        QCOMPARE(d.ecc, quint16(4));
        QCOMPARE(d.lbaSectors, quint32(976773168));
        // The LBA count is at or above the threshold, so size comes from LBA * 512 rather than
        // from the geometry.
        QCOMPARE(d.size, quint64(976773168) * 512);
    }

    void identifyBlockByteOrder()
    {
        // Written byte by byte as a drive sends it: word 10 = 0x4142 reads "AB", words little-endian.
        IdentifyBlock block{};
        // The config low byte 0x40 alone is the fixed-disk value.
        block[0] = 0x40;
        block[2] = 0x34;
        // Bytes 2 and 3 form word 1, so cylinders read as 0x1234.
        block[3] = 0x12;
        // Bytes 20-25 are words 10-12. Each pair stores its second character first, so "BADCFE"
        // reads as "AB", "CD", "EF". The rest of the 20-character field is zero and gets trimmed.
        const char serial[] = "BADCFE";
        for (int i = 0; i < 6; ++i)
            block[std::size_t(20 + i)] = std::uint8_t(serial[i]);
        const IdentifyData d = DecodeIdentifyBlock(block);
        QCOMPARE(d.cylsTotal, quint16(0x1234));
        QCOMPARE(d.serial, QStringLiteral("ABCDEF"));
    }

    void identifyBlockTypeAndSize_data()
    {
        QTest::addColumn<quint16>("config");
        QTest::addColumn<quint16>("cylinders");
        QTest::addColumn<quint32>("lba");
        QTest::addColumn<TDriveType>("type");
        QTest::addColumn<quint64>("size");
        // Bytes per cylinder from the default geometry: 16 heads * 63 sectors * 512 bytes =
        // 516096.
        const quint64 chs = 16 * 63 * 512;
        QTest::newRow("fixed, large disk by LBA") << quint16(0x0040) << quint16(16383) << quint32(976773168)
                                                  << TDriveType::dtFixed << quint64(976773168) * 512;
        // 16515072 equals 16384 * 16 * 63. A count of that many sectors or more is used directly,
        // even though only 100 cylinders are given.
        QTest::newRow("LBA at the threshold") << quint16(0x0040) << quint16(100) << quint32(16515072)
                                              << TDriveType::dtFixed << quint64(16515072) * 512;
        // One sector below the threshold, so size comes from 16383 cylinders * chs and the LBA
        // count is ignored.
        QTest::newRow("LBA below the threshold uses CHS") << quint16(0x0040) << quint16(16383)
                                                          << quint32(16515071) << TDriveType::dtFixed
                                                          << 16383 * chs;
        QTest::newRow("small disk by CHS") << quint16(0x0040) << quint16(1000) << quint32(1008000)
                                           << TDriveType::dtFixed << 1000 * chs;
        // 0x85C0 sets the removable and fixed bits as well, yet the type is CD-ROM. Size is 0
        // because both cylinders and LBA are zero.
        QTest::newRow("CD-ROM bit wins") << quint16(0x85C0) << quint16(0) << quint32(0) << TDriveType::dtCDROM
                                         << quint64(0);
        // 0x00C0 holds both the 0x80 and the 0x40 bits; removable wins.
        QTest::newRow("removable bit over fixed") << quint16(0x00C0) << quint16(10) << quint32(0)
                                                  << TDriveType::dtRemovable << 10 * chs;
        // No type bit gives dtUnknown, while size still follows the geometry.
        QTest::newRow("no type bit") << quint16(0x0001) << quint16(10) << quint32(0) << TDriveType::dtUnknown
                                     << 10 * chs;
    }

    void identifyBlockTypeAndSize()
    {
        QFETCH(quint16, config);
        QFETCH(quint16, cylinders);
        QFETCH(quint32, lba);
        BlockLayout signature;
        signature.config = config;
        signature.cylinders = cylinders;
        signature.lba = lba;
        const IdentifyData d = DecodeIdentifyBlock(makeBlock(signature));
        QTEST(d.type, "type");
        QTEST(d.size, "size");
        // lbaSectors reports the stored count even in rows where the size comes from the geometry.
        QCOMPARE(d.lbaSectors, lba);
    }

    void identifyBlockTextTrim_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("serial");
        QTest::newRow("right-justified with blanks") << QByteArray("        S3Z9NB0K1234") << u"S3Z9NB0K1234"_s;
        // The explicit length 14 keeps the two trailing NUL bytes, which the char-pointer
        // constructor would cut off. Control characters at both ends are trimmed along with
        // blanks.
        QTest::newRow("control characters at both ends")
            << QByteArray("\x01\x1F" "ABCD 1234\t\x00\x00", 14) << u"ABCD 1234"_s;
        // Only the ends are trimmed; the double blanks inside stay.
        QTest::newRow("inner blanks kept") << QByteArray("  WD  12  ") << u"WD  12"_s;
        // Every byte is a NUL, a blank or a control character, so the serial decodes to an empty
        // string.
        QTest::newRow("only padding") << QByteArray("\x00\x00  \x10", 5) << QString();
    }

    void identifyBlockTextTrim()
    {
        QFETCH(QByteArray, stored);
        BlockLayout signature;
        signature.serial = stored;
        QTEST(DecodeIdentifyBlock(makeBlock(signature)).serial, "serial");
    }

    void identifyBlockGarbage()
    {
        // Every byte 0xFF: every config bit is set, and every text byte is one that trimming
        // keeps.
        IdentifyBlock ones;
        ones.fill(0xFF);
        const IdentifyData d = DecodeIdentifyBlock(ones);
        QCOMPARE(d.type, TDriveType::dtCDROM);
        QCOMPARE(d.cylsTotal, quint16(0xFFFF));
        // Bytes 0xFF decode as the Latin-1 character U+00FF and are kept. The serial, model and
        // revision fill their full 20, 40 and 8 characters.
        QCOMPARE(d.serial, QString(20, QChar(char16_t(0xFF))));
        QCOMPARE(d.model.size(), 40);
        QCOMPARE(d.revision.size(), 8);
        QCOMPARE(d.bufSize, quint32(0xFFFF) * 512);
        // The LBA count 0xFFFFFFFF is above the threshold, so size is that count * 512.
        QCOMPARE(d.size, quint64(0xFFFFFFFFu) * 512);
        // The block decodes without error, but it is still rejected as implausible; so is the
        // all-zero block below.
        QVERIFY(!IsPlausibleIdentifyBlock(ones));

        IdentifyBlock zeros{};
        const IdentifyData z = DecodeIdentifyBlock(zeros);
        QCOMPARE(z.type, TDriveType::dtUnknown);
        QVERIFY(z.serial.isEmpty() && z.model.isEmpty() && z.revision.isEmpty());
        QCOMPARE(z.size, quint64(0));
        QVERIFY(!IsPlausibleIdentifyBlock(zeros));

        // A fixed seed, so every run checks the same 200 blocks. The only claim is that decoded
        // text never exceeds its field width.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 200; ++round) {
            IdentifyBlock noise;
            for (auto& b : noise)
                b = std::uint8_t(random.bounded(256));
            const IdentifyData n = DecodeIdentifyBlock(noise);
            QVERIFY(n.serial.size() <= 20 && n.revision.size() <= 8 && n.model.size() <= 40);
        }
    }

    void identifyBlockPlausibility()
    {
        IdentifyBlock block = makeBlock({});
        QVERIFY(IsPlausibleIdentifyBlock(block)); // no integrity word: nothing to check
        // After sealing, the block carries a valid integrity word.
        sealBlock(block);
        QVERIFY(IsPlausibleIdentifyBlock(block));
        // Flipping one bit of byte 100 breaks the checksum, so the block is rejected.
        block[100] ^= 0x01;
        QVERIFY(!IsPlausibleIdentifyBlock(block));
    }

    void scsiPeripheralTypes_data()
    {
        QTest::addColumn<int>("peripheral");
        QTest::addColumn<TDriveType>("type");
        // The argument is the SCSI peripheral device type from an inquiry. 0 is a direct-access
        // disk, and codes with no drive kind here (3, 31) give dtUnknown.
        QTest::newRow("disk") << 0 << TDriveType::dtFixed;
        QTest::newRow("tape") << 1 << TDriveType::dtTape;
        QTest::newRow("CD/DVD") << 5 << TDriveType::dtCDROM;
        QTest::newRow("optical") << 7 << TDriveType::dtOptical;
        QTest::newRow("array") << 12 << TDriveType::dtArray;
        QTest::newRow("processor") << 3 << TDriveType::dtUnknown;
        QTest::newRow("no device") << 31 << TDriveType::dtUnknown;
    }

    void scsiPeripheralTypes()
    {
        QFETCH(int, peripheral);
        QTEST(DriveTypeFromScsiPeripheral(peripheral), "type");
    }

    void zeroRightsSerial_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("decoded");
        // "     WD-WCC4N1234567" with the bytes of each pair swapped, hex-encoded.
        QTest::newRow("hex-encoded ATA serial") << u"2020202057202d4443573443314e333235343736"_s
                                                << u"WD-WCC4N1234567"_s;
        QTest::newRow("hex in upper case") << u"2020202057202D4443573443314E333235343736"_s
                                           << u"WD-WCC4N1234567"_s;
        // Seven digits: the seventh cannot form a byte and is ignored.
        QTest::newRow("odd digit count drops the last digit") << u"3231333"_s << u"123"_s;
        QTest::newRow("plain serial unchanged") << u"S3Z9NB0K123456X"_s << u"S3Z9NB0K123456X"_s;
        // A plain serial is cut to its first 21 characters, so 26 letters become A through U.
        QTest::newRow("plain serial at most 21") << u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s << u"ABCDEFGHIJKLMNOPQRSTU"_s;
        // An all-digit value and a hex-looking value that does not decode to text both come back
        // unchanged.
        QTest::newRow("digits-only serial is not mangled") << u"12345678"_s << u"12345678"_s;
        QTest::newRow("hex-looking serial that decodes to no text") << u"DEADBEEF"_s << u"DEADBEEF"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void zeroRightsSerial()
    {
        QFETCH(QString, serial);
        QTEST(DecodeZeroRightsSerial(serial), "decoded");
    }

    // --- device tree ----------------------------------------------------------------------------

    void physicalDisksInKernelOrder()
    {
        DeviceTree tree;
        // Names only, with no dev files; partitions (sda1, mmcblk0p1, nvme0n1p2) and loop, ram,
        // dm, md, sr, zram and nbd devices are mixed in and must be dropped.
        for (const char* name : {"sdb", "loop0", "sda", "sdaa", "ram0", "sdz", "dm-0", "nvme10n1", "md0",
                                 "nvme2n1", "sr0", "vda", "zram0", "mmcblk0", "mmcblk0p1", "sda1", "xvda", "hdc",
                                 "nbd0", "nvme0n1p2"})
            tree.addDisk(QString::fromLatin1(name));
        // Names sort by prefix and then by length or number, so nvme2n1 comes before nvme10n1 and
        // sdz before sdaa.
        const QStringList expected{u"hdc"_s, u"mmcblk0"_s, u"nvme2n1"_s, u"nvme10n1"_s, u"sda"_s,
                                   u"sdb"_s, u"sdz"_s,     u"sdaa"_s,    u"vda"_s,      u"xvda"_s};
        QCOMPARE(PhysicalDisks(tree.paths), expected);

        DeviceTree empty;
        QVERIFY(PhysicalDisks(empty.paths).isEmpty());
        SystemPaths missing;
        missing.sysBlock = empty.dir.filePath(QStringLiteral("nowhere"));
        // An empty sys/block and a sys/block folder that does not exist both give an empty list
        // rather than an error.
        QVERIFY(PhysicalDisks(missing).isEmpty());
    }

    void deviceDatabaseSerial_data()
    {
        QTest::addColumn<QStringList>("files"); // relative path, content, relative path, content...
        QTest::addColumn<QString>("serial");
        // The record key b8:0 matches the "8:0" dev file the test body writes for sda.
        const QString udev = QStringLiteral("run/udev/data/b8:0");
        // ID_SERIAL_SHORT is trimmed of its blanks and beats both ID_SERIAL and the kernel serial
        // file written in the same row.
        const QByteArray udevBoth = "S:disk/by-id/ata-X\nE:ID_SERIAL=Samsung_SSD_S3Z9\nE:ID_SERIAL_SHORT= S3Z9NB0K \n";
        QTest::newRow("udev short serial first")
            << QStringList{udev, QString::fromLatin1(udevBoth), u"sys/block/sda/device/serial"_s, u"SYSFS"_s}
            << u"S3Z9NB0K"_s;
        // With no short serial, the full ID_SERIAL is used as it stands.
        QTest::newRow("udev full serial next")
            << QStringList{udev, u"E:ID_MODEL=X\nE:ID_SERIAL=QEMU_HARDDISK_QM00001\n"_s} << u"QEMU_HARDDISK_QM00001"_s;
        QTest::newRow("kernel device serial") << QStringList{u"sys/block/sda/device/serial"_s, u"  NV1234 \n"_s}
                                              << u"NV1234"_s;
        // A virtio disk keeps its serial in the disk folder itself, not under device.
        QTest::newRow("virtio disk serial") << QStringList{u"sys/block/sda/serial"_s, u"overlayblk\n"_s}
                                            << u"overlayblk"_s;
        // The 4-byte header is skipped and the leading blanks of the serial are trimmed.
        QTest::newRow("unit serial page")
            << QStringList{u"sys/block/sda/device/vpd_pg80"_s, QString::fromLatin1(unitSerialPage("  ZA1B2C3D"))}
            << u"ZA1B2C3D"_s;
        // The page announces 0x7FFF bytes but carries 2; only the bytes present are read.
        QTest::newRow("unit serial page longer than its data")
            << QStringList{u"sys/block/sda/device/vpd_pg80"_s, QString::fromLatin1(unitSerialPage("K7", 0x7FFF))}
            << u"K7"_s;
        QTest::newRow("world-wide name last") << QStringList{u"sys/block/sda/device/wwid"_s, u"eui.0025385\n"_s}
                                              << u"eui.0025385"_s;
        // Non-printable bytes, including 0x7F and 0xFF, are dropped from the middle as well, not
        // just trimmed from the ends.
        QTest::newRow("binary junk keeps printable characters only")
            << QStringList{u"sys/block/sda/device/serial"_s, QString::fromLatin1("\x01\x02X\xFF" "Y9\x7F\n")}
            << u"XY9"_s;
        QTest::newRow("nothing known") << QStringList{} << QString();
    }

    void deviceDatabaseSerial()
    {
        QFETCH(QStringList, files);
        DeviceTree tree;
        tree.addDisk(QStringLiteral("sda"), QStringLiteral("8:0"));
        // files alternates a path and its content; the QString round trip through Latin-1 keeps
        // every byte value 0-255.
        for (qsizetype i = 0; i + 1 < files.size(); i += 2)
            tree.write(files[i], files[i + 1].toLatin1());
        QTEST(DeviceDatabaseSerial(QStringLiteral("sda"), tree.paths), "serial");
        // An empty disk name yields an empty serial, whatever the tree holds.
        QVERIFY(DeviceDatabaseSerial(QString(), tree.paths).isEmpty());
    }

    void driveComponentWithoutRights()
    {
        DeviceTree tree;
        tree.addDisk(QStringLiteral("sda"), QStringLiteral("8:0"));
        tree.addDisk(QStringLiteral("sdb"), QStringLiteral("8:16"));
        // SCSI peripheral type 0, a disk, gives dtFixed.
        tree.write(QStringLiteral("sys/block/sda/device/type"), "0\n");
        tree.write(QStringLiteral("sys/block/sda/device/model"), "Samsung SSD 860 EVO 500GB               \n");
        tree.write(QStringLiteral("sys/block/sda/device/rev"), "RVT04B6Q\n");
        // Size is the sector count times logical_block_size, here 976773168 * 512.
        tree.write(QStringLiteral("sys/block/sda/size"), "976773168\n");
        tree.write(QStringLiteral("sys/block/sda/queue/logical_block_size"), "512\n");
        // The udev short serial is hex-encoded; the automatic method decodes it into
        // WD-WCC4N1234567.
        tree.write(QStringLiteral("run/udev/data/b8:0"), "E:ID_SERIAL_SHORT=2020202057202d4443573443314e333235343736\n");
        // sdb is marked removable and has only a kernel serial file.
        tree.write(QStringLiteral("sys/block/sdb/removable"), "1\n");
        tree.write(QStringLiteral("sys/block/sdb/device/serial"), "usb-0001\n");
        // A node that answers with junk and knows none of the disk commands.
        tree.write(QStringLiteral("dev/sda"), QByteArray(4096, '\xFF'));

        THDDInfo info;
        info.setSystemPaths(tree.paths);
        // Before any drive is chosen, the method is automatic, the drive is the primary master and
        // the SCSI address is unset (-1).
        QCOMPARE(info.method(), TGetInfoMethod::gimAuto);
        QCOMPARE(info.drive(), TDrive::dPrimaryMaster);
        QCOMPARE(info.scsiPort(), -1);
        QCOMPARE(info.scsiBus(), -1);
        QCOMPARE(info.scsiDevice(), -1);
        // Choosing a drive runs the query at once; driveComponentErrors relies on this when it
        // expects setDrive itself to throw.
        info.setDrive(TDrive::dPrimaryMaster);
        // The device name follows the drive number: primary master is PhysicalDrive0 and primary
        // slave is PhysicalDrive1.
        QCOMPARE(info.deviceName(), QStringLiteral("PhysicalDrive0"));
        QCOMPARE(info.diskName(), QStringLiteral("sda"));
        QCOMPARE(info.serialNumber(), QStringLiteral("WD-WCC4N1234567"));
        // The model's trailing blanks are trimmed.
        QCOMPARE(info.modelNumber(), QStringLiteral("Samsung SSD 860 EVO 500GB"));
        QCOMPARE(info.revision(), QStringLiteral("RVT04B6Q"));
        QCOMPARE(info.driveType(), TDriveType::dtFixed);
        QCOMPARE(info.bytesPerSector(), quint16(512));
        QCOMPARE(info.size(), quint64(976773168) * 512);
        QCOMPARE(info.lbaSectors(), quint32(976773168));
        // The SCSI-type disk read through sysfs is not reported as IDE.
        QVERIFY(!info.isIde());

        info.setDrive(TDrive::dPrimarySlave);
        QCOMPARE(info.deviceName(), QStringLiteral("PhysicalDrive1"));
        QCOMPARE(info.serialNumber(), QStringLiteral("usb-0001"));
        // The removable flag in sdb's sysfs gives dtRemovable.
        QCOMPARE(info.driveType(), TDriveType::dtRemovable);

        // The automatic method reads by number, whatever the name says.
        info.setDrive(TDrive::dPrimaryMaster);
        info.setDeviceName(QStringLiteral("PhysicalDrive1"));
        // Even with the name PhysicalDrive1 set, the primary-master number still selects sda.
        QCOMPARE(info.serialNumber(), QStringLiteral("WD-WCC4N1234567"));

        // The junk node opens but knows no identify or inquiry command.
        info.setMethod(TGetInfoMethod::gimNT);
        // gimNT is the identify route. The junk file opens, so the error is the failed command,
        // not a missing handle.
        QCOMPARE(hddErrorOf([&] { info.GetInfo(); }), u"DeviceIoControl filed!"_s);
        info.setMethod(TGetInfoMethod::gimScsi);
        // gimScsi is the inquiry route; it fails on the same junk node with its own text.
        QCOMPARE(hddErrorOf([&] { info.GetInfo(); }), u"SCSI_GET_INQUIRY_DATA failed!"_s);

        info.setMethod(TGetInfoMethod::gimWMI);
        info.GetInfo();
        // The gimWMI method returns the database value raw; the hex is not decoded as the
        // automatic method does.
        QCOMPARE(info.serialNumber(), QStringLiteral("2020202057202d4443573443314e333235343736"));

        // DriveRouteSerial decodes the hex serial, and both names with either queryAgain value
        // land on sda.
        QCOMPARE(DriveRouteSerial(QStringLiteral("PhysicalDrive0"), false, tree.paths),
                 QStringLiteral("WD-WCC4N1234567"));
        QCOMPARE(DriveRouteSerial(QStringLiteral("PhysicalDrive1"), true, tree.paths),
                 QStringLiteral("WD-WCC4N1234567"));
    }

    void driveComponentErrors_data()
    {
        QTest::addColumn<TGetInfoMethod>("method");
        QTest::addColumn<int>("drive");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // The tree holds one disk, so drive number 3 has nothing behind it.
        QTest::newRow("no such drive") << TGetInfoMethod::gimAuto << 3 << QString() << u"Can't create device handle!"_s;
        // This tree has an empty dev folder, so the identify and SCSI routes find no dev/sda node
        // to open.
        QTest::newRow("no device node for the identify route")
            << TGetInfoMethod::gimNT << 0 << QString() << u"Can't create device handle!"_s;
        QTest::newRow("no device node for the SCSI route")
            << TGetInfoMethod::gimScsi << 0 << QString() << u"Can't create device handle!"_s;
        // sda has no udev record and no serial file, so the database route has nothing to return.
        QTest::newRow("no serial in the database") << TGetInfoMethod::gimWMI << 0 << QString()
                                                   << u"GetDevInfoWMI filed!"_s;
        QTest::newRow("controller ports") << TGetInfoMethod::gim9x << 0 << QString() << u"No device!"_s;
        QTest::newRow("ASPI") << TGetInfoMethod::gimASPI << 0 << QString() << u"ASPI not Supported!"_s;
        // A name that climbs out of the disk folders is rejected with the same error as an unknown
        // name.
        QTest::newRow("name outside the disks") << TGetInfoMethod::gimByName << 0 << u"../../etc"_s
                                                << u"GetDevInfoNTScsibyName filed!"_s;
        QTest::newRow("unknown name") << TGetInfoMethod::gimByName << 0 << u"sdq"_s
                                      << u"GetDevInfoNTScsibyName filed!"_s;
        // The full /dev path names a known disk, but no node exists in the tree, so the query
        // still fails.
        QTest::newRow("known name, no device node") << TGetInfoMethod::gimByName << 0 << u"/dev/sda"_s
                                                    << u"GetDevInfoNTScsibyName filed!"_s;
    }

    void driveComponentErrors()
    {
        QFETCH(TGetInfoMethod, method);
        QFETCH(int, drive);
        QFETCH(QString, name);
        DeviceTree tree;
        tree.addDisk(QStringLiteral("sda"), QStringLiteral("8:0"));
        tree.write(QStringLiteral("sys/block/sda/device/model"), "MODEL\n");
        THDDInfo info;
        info.setSystemPaths(tree.paths);
        // First a successful query, so that model and other properties are filled before the
        // failing one.
        info.setMethod(TGetInfoMethod::gimZeroRights);
        info.GetInfo();
        QCOMPARE(info.modelNumber(), QStringLiteral("MODEL"));

        info.setMethod(method);
        // With the failing method set, either setDrive or setDeviceName reruns the query, and it
        // must throw.
        QTEST(hddErrorOf([&] {
                  if (name.isEmpty())
                      info.setDrive(TDrive(drive));
                  else
                      info.setDeviceName(name);
              }),
              "error");
        QVERIFY(info.modelNumber().isEmpty()); // a failed query leaves no stale properties
    }

    void scsiAddress()
    {
        DeviceTree tree;
        tree.addDisk(QStringLiteral("sda"));
        tree.addDisk(QStringLiteral("sdb"));
        // The port numbers are the host numbers: only host0 and host2 exist, so -1 and 1 are
        // rejected.
        QDir().mkpath(tree.paths.scsiHosts + QStringLiteral("/host0"));
        QDir().mkpath(tree.paths.scsiHosts + QStringLiteral("/host2"));
        // Entries are host:bus:target:lun. Host 0 has bus 0 with targets 0 and 1 and bus 1 with
        // target 0; the host 2 entry must not count towards host 0.
        QDir().mkpath(tree.paths.scsiDevices + QStringLiteral("/0:0:0:0/device/block/sda"));
        QDir().mkpath(tree.paths.scsiDevices + QStringLiteral("/0:0:1:0/device/block/sdb"));
        QDir().mkpath(tree.paths.scsiDevices + QStringLiteral("/0:1:0:0/device"));
        QDir().mkpath(tree.paths.scsiDevices + QStringLiteral("/2:0:0:0/device"));

        THDDInfo info;
        info.setSystemPaths(tree.paths);
        // No port is chosen yet, so any bus number is refused.
        QCOMPARE(hddErrorOf([&] { info.setScsiBus(0); }), u"Wrong bus number!"_s);
        QCOMPARE(hddErrorOf([&] { info.setScsiPort(-1); }), u"Wrong port number!"_s);
        QCOMPARE(hddErrorOf([&] { info.setScsiPort(1); }), u"Wrong port number!"_s);
        info.setScsiPort(0);
        // Host 0 has two buses, 0 and 1.
        QCOMPARE(info.scsiBusCount(), quint16(2));
        QCOMPARE(info.scsiName(), tree.paths.scsiHosts + QStringLiteral("/host0"));
        // A device number is refused until a bus is chosen, and bus 2 does not exist on host 0.
        QCOMPARE(hddErrorOf([&] { info.setScsiDevice(0); }), u"Wrong device number!"_s);
        QCOMPARE(hddErrorOf([&] { info.setScsiBus(2); }), u"Wrong bus number!"_s);
        info.setScsiBus(0);
        // Bus 0 of host 0 has two targets, so device numbers 0 and 1 are valid and 2 is not.
        QCOMPARE(info.scsiDevCount(), quint16(2));
        QCOMPARE(hddErrorOf([&] { info.setScsiDevice(2); }), u"Wrong device number!"_s);
        info.setScsiDevice(1);
        QCOMPARE(info.scsiDevice(), 1);
        info.setScsiBus(1);
        QCOMPARE(info.scsiDevCount(), quint16(1));
        // Changing the bus resets the chosen device to -1; bus 1 has a single target.
        QCOMPARE(info.scsiDevice(), -1);
    }

    void concurrentQueriesTakeTurns()
    {
        DeviceTree tree;
        tree.addDisk(QStringLiteral("sda"), QStringLiteral("8:0"));
        tree.addDisk(QStringLiteral("sdb"), QStringLiteral("8:16"));
        tree.write(QStringLiteral("sys/block/sda/device/serial"), "FIRST-0001\n");
        tree.write(QStringLiteral("sys/block/sdb/device/serial"), "SECOND-0002\n");
        // Mismatches are counted in an atomic and checked on the test thread after both workers
        // end, rather than asserted inside the threads.
        std::atomic<int> wrong{0};
        const auto worker = [&](TDrive drive, const QString& expected) {
            // drive and expected are copied into the thread; tree and wrong are captured by
            // reference and outlive the threads, because the test waits for both.
            return QThread::create([&, drive, expected] {
                for (int i = 0; i < 100; ++i) {
                    THDDInfo info;
                    info.setSystemPaths(tree.paths);
                    info.setDrive(drive);
                    // Each round builds a fresh THDDInfo for its own drive, so a wrong serial can
                    // only come from the two threads' queries mixing.
                    if (info.serialNumber() != expected)
                        ++wrong;
                }
            });
        };
        std::unique_ptr<QThread> a(worker(TDrive::dPrimaryMaster, QStringLiteral("FIRST-0001")));
        std::unique_ptr<QThread> b(worker(TDrive::dPrimarySlave, QStringLiteral("SECOND-0002")));
        a->start();
        b->start();
        // wait() without a timeout blocks until the thread has finished.
        QVERIFY(a->wait());
        QVERIFY(b->wait());
        QCOMPARE(wrong.load(), 0);
    }

    // --- the first physical disk ----------------------------------------------------------------

    // Removable, hot-pluggable (USB, FireWire, SD cards) and virtual devices come after every fixed
    // disk, whatever their names sort as; the fixed disks keep the kernel's name order.
    void firstDiskBesideDetachableDevices_data()
    {
        QTest::addColumn<QStringList>("disks");
        QTest::addColumn<QStringList>("order");
        // Places under sys/devices. Those ending in "/block/" get the disk name appended in each
        // row.
        const QString pci = QStringLiteral("pci0000:00/");
        const QString sata0 = pci + u"0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/"_s;
        const QString sata1 = pci + u"0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/"_s;
        const QString nvme0 = pci + u"0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1"_s;
        const QString usbStick = pci + u"0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/"_s;
        const QString usbStick2 = pci + u"0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0/block/"_s;
        const QString cardReader = pci + u"0000:00:1c.0/0000:02:00.0/rtsx_pci_sdmmc.0/mmc_host/mmc0/mmc0:aaaa/block/"_s;
        const QString emmc = pci + u"0000:00:1a.0/mmc_host/mmc1/mmc1:0001/block/"_s;
        const QString virtio = pci + u"0000:00:04.0/virtio1/block/"_s;

        // Each description is "name place [flags]"; the place string ends in "/block/", and the
        // disk name completes it.
        QTest::newRow("NVMe and a USB stick named sda")
            << QStringList{u"nvme0n1 "_s + nvme0, u"sda "_s + usbStick + u"sda removable"_s}
            << QStringList{u"nvme0n1"_s, u"sda"_s};
        QTest::newRow("SATA disk sdb and a USB stick that came up as sda")
            << QStringList{u"sda "_s + usbStick + u"sda removable"_s, u"sdb "_s + sata0 + u"sdb"_s}
            << QStringList{u"sdb"_s, u"sda"_s};
        // The USB stick reports fixed media, yet its USB place alone puts it after the SATA disk.
        QTest::newRow("USB disk that reports fixed media, named before the SATA disk")
            << QStringList{u"sda "_s + usbStick + u"sda"_s, u"sdb "_s + sata0 + u"sdb"_s}
            << QStringList{u"sdb"_s, u"sda"_s};
        QTest::newRow("SATA disk and an SD card mmcblk0 in the card reader")
            << QStringList{u"mmcblk0 "_s + cardReader + u"mmcblk0 card=SD"_s, u"sda "_s + sata0 + u"sda"_s}
            << QStringList{u"sda"_s, u"mmcblk0"_s};
        // The eMMC boot areas mmcblk0boot0 and mmcblk0boot1 are not listed as disks.
        QTest::newRow("eMMC-only laptop: the eMMC is the first disk")
            << QStringList{u"mmcblk0 "_s + emmc + u"mmcblk0 card=MMC"_s,
                           u"mmcblk0boot0 "_s + emmc + u"mmcblk0boot0"_s, u"mmcblk0boot1 "_s + emmc + u"mmcblk0boot1"_s}
            << QStringList{u"mmcblk0"_s};
        QTest::newRow("eMMC laptop whose SD card came up as mmcblk0")
            << QStringList{u"mmcblk0 "_s + cardReader + u"mmcblk0 card=SD"_s, u"mmcblk1 "_s + emmc + u"mmcblk1 card=MMC"_s}
            << QStringList{u"mmcblk1"_s, u"mmcblk0"_s};
        // The loop device under the virtual tree is dropped altogether.
        QTest::newRow("virtio disk and a loop device")
            << QStringList{u"vda "_s + virtio + u"vda"_s, u"loop0 virtual/block/loop0"_s}
            << QStringList{u"vda"_s};
        QTest::newRow("virtual machine with a USB stick passed through as sda")
            << QStringList{u"vda "_s + virtio + u"vda"_s, u"sda "_s + usbStick + u"sda removable"_s}
            << QStringList{u"vda"_s, u"sda"_s};
        QTest::newRow("FireWire disk named before the SATA disk")
            << QStringList{u"sda "_s + pci + u"0000:00:1e.0/0000:05:00.0/fw1/fw1.0/host8/target8:0:0/8:0:0:0/block/sda"_s,
                           u"sdb "_s + sata0 + u"sdb"_s}
            << QStringList{u"sdb"_s, u"sda"_s};
        QTest::newRow("removable media on the SATA bus (an internal card slot)")
            << QStringList{u"sda "_s + sata0 + u"sda removable"_s, u"sdb "_s + sata1 + u"sdb"_s}
            << QStringList{u"sdb"_s, u"sda"_s};
        // vdb lives in the virtual tree, so it goes after vdc even though its name sorts first.
        QTest::newRow("a disk-named device of the virtual tree goes last")
            << QStringList{u"vdb virtual/block/vdb"_s, u"vdc "_s + virtio + u"vdc"_s}
            << QStringList{u"vdc"_s, u"vdb"_s};
        QTest::newRow("optical, floppy, loop, zram, device mapper, RAID and network block devices ignored")
            << QStringList{u"sr0 "_s + sata1 + u"sr0 removable"_s, u"fd0 platform/floppy.0/block/fd0 removable"_s,
                           u"loop0 virtual/block/loop0"_s, u"zram0 virtual/block/zram0"_s, u"dm-0 virtual/block/dm-0"_s,
                           u"md0 virtual/block/md0"_s, u"nbd0 virtual/block/nbd0"_s, u"ram0 virtual/block/ram0"_s,
                           u"sda "_s + sata0 + u"sda"_s}
            << QStringList{u"sda"_s};
        // Without any fixed disk the order is the one the names give, as it always was.
        QTest::newRow("only removable devices: live system on USB sticks")
            << QStringList{u"sdb "_s + usbStick2 + u"sdb removable"_s, u"sda "_s + usbStick + u"sda removable"_s}
            << QStringList{u"sda"_s, u"sdb"_s};
        // With no fixed disk, name order rules, and mmcblk0 sorts before sda.
        QTest::newRow("only removable devices: board booted from an SD card, USB stick beside it")
            << QStringList{u"sda platform/scb/fd500000.pcie/pci0000:00/0000:00:00.0/0000:01:00.0/usb2/2-1/2-1:1.0/"
                           u"host0/target0:0:0/0:0:0:0/block/sda removable"_s,
                           u"mmcblk0 platform/emmc2bus/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0 card=SD"_s}
            << QStringList{u"mmcblk0"_s, u"sda"_s};
    }

    // Runs the shared check with the rows of the _data slot above.
    void firstDiskBesideDetachableDevices() { checkFirstDisk(); }

    // Machines without removable, hot-pluggable or virtual disks keep exactly the first disk, and so
    // the identifier, they had before detachable devices were set apart: registrations rely on it.
    void fixedDisksKeepTheirFirstDisk_data()
    {
        QTest::addColumn<QStringList>("disks");
        QTest::addColumn<QStringList>("order");
        const QString pci = QStringLiteral("pci0000:00/");
        const QString sata0 = pci + u"0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/"_s;
        const QString sata1 = pci + u"0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/"_s;
        const QString emmc = pci + u"0000:00:1a.0/mmc_host/mmc1/mmc1:0001/block/"_s;

        QTest::newRow("one SATA disk") << QStringList{u"sda "_s + sata0 + u"sda"_s} << QStringList{u"sda"_s};
        QTest::newRow("two SATA disks")
            << QStringList{u"sdb "_s + sata1 + u"sdb"_s, u"sda "_s + sata0 + u"sda"_s}
            << QStringList{u"sda"_s, u"sdb"_s};
        // Both are fixed, so name order puts nvme0n1 before sda.
        QTest::newRow("NVMe beside SATA")
            << QStringList{u"sda "_s + sata0 + u"sda"_s, u"nvme0n1 "_s + pci + u"0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1"_s}
            << QStringList{u"nvme0n1"_s, u"sda"_s};
        // Kernels with NVMe multipath place the namespace under the virtual subsystem device.
        QTest::newRow("NVMe with native multipath beside SATA")
            << QStringList{u"sda "_s + sata0 + u"sda"_s, u"nvme0n1 virtual/nvme-subsystem/nvme-subsys0/nvme0n1"_s}
            << QStringList{u"nvme0n1"_s, u"sda"_s};
        // The PCI bus address plays no part: nvme0n1 stays first by name.
        QTest::newRow("two NVMe drives, the second on the lower bus address")
            << QStringList{u"nvme0n1 "_s + pci + u"0000:00:1d.0/0000:3e:00.0/nvme/nvme0/nvme0n1"_s,
                           u"nvme1n1 "_s + pci + u"0000:00:1b.0/0000:02:00.0/nvme/nvme1/nvme1n1"_s}
            << QStringList{u"nvme0n1"_s, u"nvme1n1"_s};
        // The eMMC (card=MMC) counts as fixed and sorts before nvme0n1 by name.
        QTest::newRow("eMMC beside NVMe")
            << QStringList{u"nvme0n1 "_s + pci + u"0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1"_s,
                           u"mmcblk0 "_s + emmc + u"mmcblk0 card=MMC"_s}
            << QStringList{u"mmcblk0"_s, u"nvme0n1"_s};
        // With no type file, the MMC device is treated as fixed and keeps its name position.
        QTest::newRow("MMC device of unknown kind stays where its name puts it")
            << QStringList{u"sda "_s + sata0 + u"sda"_s, u"mmcblk0 "_s + emmc + u"mmcblk0"_s}
            << QStringList{u"mmcblk0"_s, u"sda"_s};
        QTest::newRow("IDE beside SATA")
            << QStringList{u"sda "_s + sata0 + u"sda"_s, u"hda "_s + pci + u"0000:00:1f.1/ide0/0.0/block/hda"_s}
            << QStringList{u"hda"_s, u"sda"_s};
        // Guest disks under a vbd bus with no PCI part are still fixed and sort by name.
        QTest::newRow("Xen guest") << QStringList{u"xvdb vbd-51728/block/xvdb"_s, u"xvda vbd-51712/block/xvda"_s}
                                   << QStringList{u"xvda"_s, u"xvdb"_s};
        // A disk whose place has no PCI part but sits behind a SCSI host counts as fixed.
        QTest::newRow("Hyper-V guest")
            << QStringList{u"sda LNXSYSTM:00/LNXSYBUS:00/ACPI0004:00/VMBUS:00/f8b3781a-1e82-4818-a1c3-63d806ec15bb/"
                           u"host0/target0:0:0/0:0:0:0/block/sda"_s}
            << QStringList{u"sda"_s};
        // sdb, sdz and sdaa are sorted by length and then by letters, not as plain strings.
        QTest::newRow("many SCSI disks in kernel order")
            << QStringList{u"sdz "_s + sata0 + u"sdz"_s, u"sdaa "_s + sata1 + u"sdaa"_s, u"sdb "_s + sata1 + u"sdb"_s}
            << QStringList{u"sdb"_s, u"sdz"_s, u"sdaa"_s};
        QTest::newRow("virtio disks beside loop and zram devices")
            << QStringList{u"vdb "_s + pci + u"0000:00:05.0/virtio2/block/vdb"_s, u"zram0 virtual/block/zram0"_s,
                           u"vda "_s + pci + u"0000:00:04.0/virtio1/block/vda"_s, u"loop3 virtual/block/loop3"_s}
            << QStringList{u"vda"_s, u"vdb"_s};
    }

    // Runs the shared check with the rows of the _data slot above.
    void fixedDisksKeepTheirFirstDisk() { checkFirstDisk(); }

    // --- machine identifier ---------------------------------------------------------------------

    void machineId_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("drive0");
        QTest::addColumn<QString>("drive1");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("calls");
        const QString mac = QStringLiteral("02-FC-00-00-00-01");
        // The full route order: the database, then PhysicalDrive0 with queryAgain false, then
        // PhysicalDrive1 with queryAgain true, then the adapter address, then the aliases.
        const QStringList all{u"database"_s, u"PhysicalDrive0/0"_s, u"PhysicalDrive1/1"_s, u"mac"_s,
                              u"aliases"_s};
        // Aliases are asked last, whichever route gave the answer; routes after the one that
        // answered are never called.
        const QStringList afterDatabase{u"database"_s, u"aliases"_s};
        const QStringList afterDrive0{u"database"_s, u"PhysicalDrive0/0"_s, u"aliases"_s};
        const QStringList afterDrive1{u"database"_s, u"PhysicalDrive0/0"_s, u"PhysicalDrive1/1"_s,
                                      u"aliases"_s};

        QTest::newRow("device database wins") << u"WD-WCC4N1234567"_s << u"OTHER-1"_s << u"OTHER-2"_s << mac
                                              << u"WD-WCC4N1234567"_s << afterDatabase;
        // A database answer is trimmed of blanks and control characters and upper-cased.
        QTest::newRow("database serial upper-cased and trimmed")
            << u" \t s3z9nb0k \r\n\x01"_s << QString() << QString() << mac << u"S3Z9NB0K"_s << afterDatabase;
        // A 3-character database serial counts, while drive serials need 4 characters.
        QTest::newRow("short database serial still counts") << u"abc"_s << u"DRIVE-1"_s << QString() << mac
                                                            << u"ABC"_s << afterDatabase;
        // A database value that trims to nothing counts as no answer, so the first drive query
        // runs.
        QTest::newRow("blank database serial: first drive query") << u"  \n"_s << u" abcd "_s << QString() << mac
                                                                  << u"ABCD"_s << afterDrive0;
        QTest::newRow("one-character drive serial counts as none")
            << QString() << u"x"_s << u"wxyz"_s << mac << u"WXYZ"_s << afterDrive1;
        // " AB1 " trims to 3 characters, too short, so both drive answers are rejected and the
        // adapter address is used.
        QTest::newRow("three-character drive serials: adapter address")
            << QString() << u"ab1"_s << u" AB1 "_s << mac << mac << all;
        QTest::newRow("four characters are a serial") << QString() << u"ab12"_s << QString() << mac << u"AB12"_s
                                                      << afterDrive0;
        QTest::newRow("control characters trimmed from a drive serial")
            << QString() << u"\x01 wd-wx41\t\n"_s << QString() << mac << u"WD-WX41"_s << afterDrive0;
        // A throwing route counts as no answer, and the next route runs.
        QTest::newRow("failing database route: drive used") << kThrow << u"SERIAL01"_s << QString() << mac
                                                            << u"SERIAL01"_s << afterDrive0;
        QTest::newRow("failing first drive query: second used") << QString() << kThrow << u"DISK2222"_s << mac
                                                                << u"DISK2222"_s << afterDrive1;
        QTest::newRow("every disk route fails: adapter address") << kThrow << kThrow << kThrow << mac << mac << all;
        QTest::newRow("machine without disks: adapter address trimmed")
            << QString() << QString() << QString() << u" 0A-1B-2C-3D-4E-5F\n"_s << u"0A-1B-2C-3D-4E-5F"_s << all;
        // With nothing answering, the identifier is empty, and the aliases are still asked.
        QTest::newRow("nothing answers") << QString() << QString() << QString() << QString() << QString() << all;
        // The adapter route throws a std::runtime_error, not an HddInfoError, and MachineId still
        // returns an empty identifier without letting it out.
        QTest::newRow("failing adapter route") << QString() << QString() << QString() << kThrow << QString() << all;
    }

    void machineId()
    {
        QFETCH(QString, database);
        QFETCH(QString, drive0);
        QFETCH(QString, drive1);
        QFETCH(QString, mac);
        QStringList calls;
        IdentitySources sources;
        sources.deviceDatabaseSerial = [&] {
            calls << u"database"_s;
            return answerOrThrow(database);
        };
        sources.driveSerial = [&](const QString& name, bool queryAgain) {
            // Records each call as "<name>/<queryAgain>", e.g. "PhysicalDrive0/0", so the data
            // rows can check the order and arguments.
            calls << name + u'/' + QString::number(int(queryAgain));
            // Any name other than PhysicalDrive0 gets the drive1 column.
            return answerOrThrow(name == u"PhysicalDrive0" ? drive0 : drive1);
        };
        sources.macAddress = [&] {
            calls << u"mac"_s;
            if (mac == kThrow)
                throw std::runtime_error("no adapters");
            return mac;
        };
        sources.aliases = [&] {
            calls << u"aliases"_s;
            return QHash<QString, QString>();
        };
        setIdentitySources(sources);
        QTEST(MachineId(), "id");
        QTEST(calls, "calls");
    }

    void machineIdAliases_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("aliasesFail");
        QTest::addColumn<QString>("id");
        // "wd-222" is upper-cased before the lookup, so it matches the key WD-222.
        QTest::newRow("listed serial shares the registration") << u"wd-222"_s << QString() << false
                                                               << u"480012345678"_s;
        QTest::newRow("unlisted serial kept") << u"WD-444"_s << QString() << false << u"WD-444"_s;
        // The adapter address goes through the same table as a disk serial.
        QTest::newRow("adapter address can be listed too") << QString() << u"AA-BB-CC-DD-EE-FF"_s << false
                                                           << u"480012345678"_s;
        // A throwing alias source leaves the identifier unchanged.
        QTest::newRow("unreadable table keeps the identifier") << u"WD-111"_s << QString() << true << u"WD-111"_s;
    }

    void machineIdAliases()
    {
        QFETCH(QString, database);
        QFETCH(QString, mac);
        QFETCH(bool, aliasesFail);
        IdentitySources sources;
        sources.deviceDatabaseSerial = [&] { return database; };
        sources.driveSerial = [](const QString&, bool) { return QString(); };
        sources.macAddress = [&] { return mac; };
        sources.aliases = [&] {
            if (aliasesFail)
                throw std::runtime_error("unreadable");
            const QString shared = QStringLiteral("480012345678");
            return QHash<QString, QString>{{u"WD-111"_s, shared},
                                           {u"WD-222"_s, shared},
                                           {u"AA-BB-CC-DD-EE-FF"_s, shared}};
        };
        setIdentitySources(sources);
        QTEST(MachineId(), "id");
    }

    void aliasFile()
    {
        // The default path applies because cleanup and initTestCase cleared VELUN_MACHINE_ALIASES.
        QCOMPARE(MachineAliasesPath(), QStringLiteral("/etc/velun/machine-aliases"));
        const QHash<QString, QString> parsed = ParseMachineAliases(QStringLiteral(
            "# shared registration of the workshop\n\n wd-1 = 480012345678 \r\nno separator\n=1234\nWD-2=\n"
            "WD-3=111\nWD-3=222\n"));
        // Comment and blank lines, a line without "=", and lines with an empty key or value are
        // skipped. Keys and values are trimmed (the \r too) and keys upper-cased. The later WD-3
        // line replaces the earlier one.
        const QHash<QString, QString> expected{{u"WD-1"_s, u"480012345678"_s}, {u"WD-3"_s, u"222"_s}};
        QCOMPARE(parsed, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("aliases"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("WD-1=480012345678\n");
        file.close();
        // The variable moves the alias file to the temporary one.
        qputenv("VELUN_MACHINE_ALIASES", QFile::encodeName(path));
        QCOMPARE(MachineAliasesPath(), path);
        IdentitySources sources; // aliases from the system's source: the file
        sources.deviceDatabaseSerial = [] { return QStringLiteral("wd-1"); };
        setIdentitySources(sources);
        // "wd-1" is upper-cased to WD-1, which the file maps to the shared registration.
        QCOMPARE(MachineId(), QStringLiteral("480012345678"));
        qputenv("VELUN_MACHINE_ALIASES", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
        // A missing alias file means no aliases, so the upper-cased serial itself is returned.
        QCOMPARE(MachineId(), QStringLiteral("WD-1"));
    }

    void environmentOverride()
    {
        int asked = 0;
        IdentitySources sources;
        sources.deviceDatabaseSerial = [&] {
            ++asked;
            return QStringLiteral("DISK-0001");
        };
        setIdentitySources(sources);
        // The override is trimmed and returned without calling any route; asked stays 0.
        qputenv("VELUN_MACHINE_ID", " TEST-MACHINE-0001 \n");
        QCOMPARE(MachineId(), QStringLiteral("TEST-MACHINE-0001"));
        QCOMPARE(asked, 0);
        // A value of only blanks counts as unset, so the routes run again.
        qputenv("VELUN_MACHINE_ID", "  ");
        QCOMPARE(MachineId(), QStringLiteral("DISK-0001"));
    }

    // --- adapters and addresses -----------------------------------------------------------------

    void adapterAddress_data()
    {
        QTest::addColumn<QStringList>("addresses"); // "lo:" marks a loopback adapter, "v:" a virtual one
        QTest::addColumn<QString>("formatted");
        // The loopback and the all-zero address are passed over; the result is upper case with
        // dashes.
        QTest::newRow("loopback and zero addresses skipped")
            << QStringList{u"lo:00:00:00:00:00:00"_s, u"00:00:00:00:00:00"_s, u"02:fc:00:00:00:01"_s}
            << u"02-FC-00-00-00-01"_s;
        QTest::newRow("system order kept") << QStringList{u"0A:00:00:00:00:01"_s, u"0B:00:00:00:00:02"_s}
                                           << u"0A-00-00-00-00-01"_s;
        QTest::newRow("physical adapter before virtual ones")
            << QStringList{u"lo:00:00:00:00:00:00"_s, u"v:6a:f6:ed:c0:a3:49"_s, u"02:fc:00:00:00:01"_s}
            << u"02-FC-00-00-00-01"_s;
        QTest::newRow("virtual adapter when no physical one has an address")
            << QStringList{u"00:00:00:00:00:00"_s, u"v:6a:f6:ed:c0:a3:49"_s} << u"6A-F6-ED-C0-A3-49"_s;
        QTest::newRow("adapter without address skipped") << QStringList{QString(), u"aa:bb:cc:dd:ee:ff"_s}
                                                         << u"AA-BB-CC-DD-EE-FF"_s;
        // Single hex digits are padded to two.
        QTest::newRow("single digits padded") << QStringList{u"2:fc:0:0:0:1"_s} << u"02-FC-00-00-00-01"_s;
        // A 20-byte hardware address is cut to its first six bytes.
        QTest::newRow("long hardware address: first six bytes")
            << QStringList{u"80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:bc:de"_s}
            << u"80-00-02-08-FE-80"_s;
        // A group that is not hex, or has three digits, makes the whole address unreadable, and
        // the adapter is skipped.
        QTest::newRow("unreadable address skipped") << QStringList{u"zz:zz:zz:zz:zz:zz"_s, u"123:1:1:1:1:1"_s,
                                                                   u"01:02:03:04:05:06"_s}
                                                    << u"01-02-03-04-05-06"_s;
        // A loopback adapter is skipped even with a non-zero address, which leaves nothing.
        QTest::newRow("loopback with an address skipped") << QStringList{u"lo:11:22:33:44:55:66"_s} << QString();
        QTest::newRow("only zero addresses") << QStringList{u"00:00:00:00:00:00"_s, u"v:00:00:00:00:00:00"_s}
                                             << QString();
        QTest::newRow("no adapters") << QStringList{} << QString();
    }

    void adapterAddress()
    {
        QFETCH(QStringList, addresses);
        QList<NetworkAdapter> adapters;
        for (const QString& a : addresses) {
            NetworkAdapter adapter;
            adapter.loopback = a.startsWith(u"lo:");
            adapter.physical = !a.startsWith(u"v:");
            // "lo:" adapters drop 3 characters and "v:" adapters 2; loopback ones are also marked
            // physical, because only "v:" clears that flag.
            adapter.hardwareAddress = adapter.loopback ? a.mid(3) : adapter.physical ? a : a.mid(2);
            adapters.append(adapter);
        }
        QTEST(FirstAdapterAddress(adapters), "formatted");
    }

    void localAddress_data()
    {
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QString>("address");
        const QStringList adapters{u"127.0.0.1"_s, u"::1"_s, u"192.0.2.2"_s, u"10.1.1.1"_s};
        // The first IPv4 address of the answer wins; the IPv6 entry before it is passed over.
        QTest::newRow("first IPv4 of the answer") << QStringList{u"fe80::1"_s, u"10.0.0.5"_s, u"10.0.0.6"_s}
                                                  << adapters << u"10.0.0.5"_s;
        QTest::newRow("loopback answer: adapter address")
            << QStringList{u"127.0.1.1"_s} << adapters << u"192.0.2.2"_s;
        QTest::newRow("no answer: adapter address") << QStringList{} << adapters << u"192.0.2.2"_s;
        // When the adapters offer nothing but loopback, the resolved loopback answer is kept.
        QTest::newRow("loopback answer, no adapter address")
            << QStringList{u"127.0.1.1"_s} << QStringList{u"127.0.0.1"_s} << u"127.0.1.1"_s;
        QTest::newRow("no address at all") << QStringList{} << QStringList{} << u"127.0.0.1"_s;
        QTest::newRow("IPv6 only") << QStringList{u"::1"_s, u"2001:db8::5"_s} << QStringList{u"2001:db8::5"_s}
                                   << u"127.0.0.1"_s;
        QTest::newRow("unreadable answer") << QStringList{u"not an address"_s} << QStringList{} << u"127.0.0.1"_s;
    }

    void localAddress()
    {
        QFETCH(QStringList, resolved);
        QFETCH(QStringList, adapters);
        QTEST(ChooseLocalAddress(resolved, adapters), "address");
    }

    // --- this machine ---------------------------------------------------------------------------

    void realRoutesOnThisMachine()
    {
        // Default SystemPaths, so this reads the machine's own /sys, /run/udev and /dev. Most of
        // the output is only logged, since disks and rights differ from machine to machine.
        const QStringList disks = PhysicalDisks();
        qInfo() << "physical disks:" << disks;
        for (const QString& disk : disks)
            qInfo().noquote() << disk << (IsFixedDisk(disk) ? "fixed" : "removable, hot-pluggable or virtual");
        // Whatever this machine has in its virtual device tree (loop, zram, ...) is never a fixed disk.
        for (const QFileInfo& entry : QDir(QStringLiteral("/sys/block")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (entry.canonicalFilePath().startsWith(u"/sys/devices/virtual/block/"))
                QVERIFY2(!IsFixedDisk(entry.fileName()), qPrintable(entry.fileName()));
        // value(0) gives an empty name when there are no disks, for which DeviceDatabaseSerial
        // returns empty.
        qInfo() << "device database serial of the first disk:" << DeviceDatabaseSerial(disks.value(0));
        const QList<std::pair<TGetInfoMethod, const char*>> methods{
            {TGetInfoMethod::gimAuto, "automatic"},
            {TGetInfoMethod::gimNT, "ATA identify"},
            {TGetInfoMethod::gimScsi, "SCSI inquiry"},
            {TGetInfoMethod::gimZeroRights, "no rights"},
            {TGetInfoMethod::gimWMI, "device database"}};
        // Every method is tried on the primary master; a failing route is logged, not counted as a
        // test failure.
        for (const auto& [method, label] : methods) {
            THDDInfo info;
            info.setMethod(method);
            const QString error = hddErrorOf([&] { info.setDrive(TDrive::dPrimaryMaster); });
            qInfo().noquote() << label << "route:"
                              << (error.isEmpty() ? QStringLiteral("disk=%1 serial=\"%2\" model=\"%3\" rev=\"%4\" "
                                                                   "size=%5 ide=%6")
                                                        .arg(info.diskName(), info.serialNumber(), info.modelNumber(),
                                                             info.revision())
                                                        .arg(info.size())
                                                        .arg(int(info.isIde()))
                                                  : QString(u"error: "_s + error));
        }
        qInfo().noquote() << "drive route serial:"
                          << []() -> QString {
                                 try {
                                     return DriveRouteSerial(QStringLiteral("PhysicalDrive0"), false);
                                 } catch (const HddInfoError& e) {
                                     return u"error: "_s + e.text();
                                 }
                             }();
        qInfo().noquote() << "adapter address:" << MacAddress();
        qInfo().noquote() << "computer name:" << ComputerName() << "user:" << WindowsUserName()
                          << "local address:" << LocalIpAddress();
        QString id;
        // Whatever the machine offers, MachineId must not throw and must return something
        // non-empty.
        try {
            id = MachineId();
        } catch (...) {
            QFAIL("MachineId let an error out");
        }
        qInfo().noquote() << "machine identifier:" << id;
        QVERIFY(!id.isEmpty());
        QVERIFY(!LocalIpAddress().isEmpty());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs the slots. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
