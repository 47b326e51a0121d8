/*
 * Gathers a disk's type, geometry, model, revision, serial and size on Linux by one of several
 * routes chosen by fMethod. The routes are an ATA identify through the kernel or SCSI
 * pass-through, a SCSI inquiry plus the unit serial page, or sysfs and udev files that need no
 * device access. GetInfo holds a shared mutex, clears every property, runs one route and clears
 * again if that route throws. Drive numbers become disk names through PhysicalDisks, which lists
 * fixed disks before detachable ones. The SCSI port, bus and device setters narrow a
 * host:channel:target address that queryScsiAddress resolves to a block device.
 */
#include "platform/hddinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace velun::platform {
namespace {

// One identify block for every component; queries take turns so two threads never fill it at once.
IdentifyBlock g_block{};
// GetInfo holds this lock for the whole query, so clearing, filling and decoding g_block happen as
// one step.
QMutex g_blockMutex;

// Example: a drive reporting 20,000,000 LBA sectors uses that count (10,240,000,000 bytes), while
// one reporting 1,000,000 uses cylinders × heads × sectors per track instead.
constexpr quint32 kLbaSizeThreshold = 16515072; // 16383 × 16 × 63: beyond it only the LBA count is reliable

// Each failing route throws HddInfoError with one of these texts; queryAuto and queryByName catch
// by type, never by text.
QString msgNoHandle() { return QStringLiteral("Can't create device handle!"); }
QString msgIoctlFailed() { return QStringLiteral("DeviceIoControl filed!"); }
QString msgIoctlError() { return QStringLiteral("DeviceIoControl returned error!"); }
QString msgInquiryFailed() { return QStringLiteral("SCSI_GET_INQUIRY_DATA failed!"); }
QString msgZeroRightsFailed() { return QStringLiteral("GetDevInfoZeroRights filed!"); }
QString msgByNameFailed() { return QStringLiteral("GetDevInfoNTScsibyName filed!"); }
QString msgDatabaseFailed() { return QStringLiteral("GetDevInfoWMI filed!"); }

quint16 wordAt(const IdentifyBlock& block, int index)
{
    // Words are little-endian: byte 2i is the low half and byte 2i+1 the high half, so bytes 0x34,
    // 0x12 give 0x1234.
    return quint16(block[std::size_t(2 * index)] | (block[std::size_t(2 * index + 1)] << 8));
}

// ATA keeps the first character of each pair in the high byte of the word.
QString ataText(const IdentifyBlock& block, int firstWord, int wordCount)
{
    QString text;
    text.reserve(2 * wordCount);
    for (int w = firstWord; w < firstWord + wordCount; ++w) {
        // The odd byte is read first: bytes 'B', 'A' in a word read as "AB".
        text.append(QChar(char16_t(block[std::size_t(2 * w + 1)])));
        text.append(QChar(char16_t(block[std::size_t(2 * w)])));
    }
    return StripLowChars(text);
}

void swapTextWords(IdentifyBlock& block, int firstWord, int wordCount)
{
    // Swaps each byte pair in place, so text that is already in reading order comes back to the
    // ATA layout that ataText expects.
    for (int w = firstWord; w < firstWord + wordCount; ++w)
        std::swap(block[std::size_t(2 * w)], block[std::size_t(2 * w + 1)]);
}

// Device answers may carry anything; only printable ASCII reaches a property.
QString printable(const char* data, qsizetype length)
{
    QString text;
    for (qsizetype i = 0; i < length; ++i) {
        // Bytes outside 0x20..0x7E are dropped, not replaced, so "AB\0C" becomes "ABC".
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c < 0x7F)
            text.append(QChar(char16_t(c)));
    }
    return text;
}

QString printable(const QByteArray& bytes) { return printable(bytes.constData(), bytes.size()); }

QByteArray readAttribute(const QString& path, qint64 maxBytes = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable attribute gives an empty array, which callers treat as absent. Reads
    // stop at maxBytes.
    return file.read(maxBytes);
}

QString readTextAttribute(const QString& path) { return StripLowChars(printable(readAttribute(path))); }

// Disk names the kernel gives whole physical disks; partitions and virtual devices do not match.
const QRegularExpression& diskNamePattern()
{
    // Each alternative captures its prefix in its own group, which orderKey relies on. "sda1"
    // fails because the sd form allows only letters after the prefix, and "nvme0n1p1" and
    // "mmcblk0p1" fail because the pattern is anchored at the end.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(sd|vd|hd|xvd)[a-z]+|(nvme)\\d+n\\d+|(mmcblk)\\d+)$"));
    return pattern;
}

// Kernel order: sdz comes before sdaa, nvme2n1 before nvme10n1.
struct DiskOrderKey
{
    QString prefix;
    qsizetype suffixLength = 0;
    QString suffix;
    bool operator<(const DiskOrderKey& other) const
    {
        // Comparing suffix length before suffix text puts "sdz" (length 1) before "sdaa" (length
        // 2).
        return std::tie(prefix, suffixLength, suffix) < std::tie(other.prefix, other.suffixLength, other.suffix);
    }
};

DiskOrderKey orderKey(const QString& disk)
{
    // Only the group that matched is non-empty: for "nvme10n1" the prefix is "nvme" and the suffix
    // "10n1", which sorts after "2n1" by length.
    const auto match = diskNamePattern().match(disk);
    QString prefix;
    for (int group = 1; group <= 3 && prefix.isEmpty(); ++group)
        prefix = match.captured(group);
    const QString suffix = disk.mid(prefix.size());
    return {prefix, suffix.size(), suffix};
}

// Where the kernel placed the disk, as the path components below the sysfs root ("devices", "pci0000:00",
// ..., "block", "sda"); a disk that is no link into the device tree gives its own path under the root.
QStringList devicePlace(const SystemPaths& paths, const QString& disk)
{
    // Both paths are resolved through symbolic links; the root is the directory that contains
    // sysBlock.
    const QString root = QFileInfo(paths.sysBlock).canonicalPath();
    const QString place = QFileInfo(paths.sysBlock + u'/' + disk).canonicalFilePath();
    // A path that is missing or that resolves outside the root gives no components, which
    // onHotPlugBus and inVirtualTree both treat as a plain fixed place.
    if (root.isEmpty() || !place.startsWith(root + u'/'))
        return {};
    return place.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts);
}

// Buses whose disks come and go while the machine runs: USB ("usb1", "usb2", ... are the root hubs every
// USB device hangs below) and FireWire ("fw0", "fw1", ...).
bool onHotPlugBus(const QStringList& place)
{
    static const QRegularExpression hotPlugBus(QStringLiteral("^(?:usb|fw)\\d+$"));
    return std::any_of(place.begin(), place.end(),
                       [](const QString& part) { return hotPlugBus.match(part).hasMatch(); });
}

// Devices the kernel makes up rather than finds on a bus. NVMe namespaces of kernels with native
// multipath live under the virtual subsystem device, yet they are the drive itself.
bool inVirtualTree(const QStringList& place)
{
    // Example: devices/virtual/block/... counts as virtual, while
    // devices/virtual/nvme-subsystem/... does not.
    return place.size() >= 3 && place[0] == u"devices" && place[1] == u"virtual" && place[2] != u"nvme-subsystem";
}

QString udevProperty(const SystemPaths& paths, const QString& disk, QStringView key)
{
    static const QRegularExpression deviceNumbers(QStringLiteral("^\\d+:\\d+$"));
    // The dev attribute holds the major:minor pair that names the udev record, so "8:0" leads to
    // the file b8:0.
    const QString numbers = readTextAttribute(paths.sysBlock + u'/' + disk + QStringLiteral("/dev"));
    // Anything not shaped like digits:digits is refused, so the attribute cannot point the lookup
    // at another file.
    if (!deviceNumbers.match(numbers).hasMatch())
        return {};
    // The record is read up to 1 MiB. Property lines have the form E:KEY=value, and the first line
    // with the key wins.
    const QByteArray database = readAttribute(paths.udevData + QStringLiteral("/b") + numbers, 1 << 20);
    const QString prefix = QStringLiteral("E:") + key + u'=';
    for (const QByteArray& line : database.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(prefix))
            return StripLowChars(printable(text.mid(prefix.size()).toLatin1()));
    }
    return {};
}

// The unit serial number page: a four-byte header with the length, then the serial.
QString unitSerialFromPage(const QByteArray& page)
{
    // Byte 1 must be 0x80, the page this parser reads. A reply shorter than the header, or for any
    // other page, gives no serial.
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80)
        return {};
    const qsizetype announced = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
    // The length is big-endian in bytes 2 and 3 and is clipped to what arrived: an announced 20
    // with only 10 bytes after the header reads 10.
    const qsizetype length = std::min(announced, page.size() - 4);
    return StripLowChars(printable(page.constData() + 4, length));
}

class FileDescriptor
{
public:
    // Owns the descriptor and closes it when it leaves scope, so every throwing path in the query
    // routes releases the device.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int openDevice(const SystemPaths& paths, const QString& disk, int mode)
{
    const QByteArray path = QFile::encodeName(paths.dev + u'/' + disk);
    // Non-blocking so a drive without media does not hold the caller.
    const int fd = ::open(path.constData(), mode | O_NONBLOCK | O_CLOEXEC);
    // The reason for the failure is not kept; a missing node and a refused permission both give
    // the no-handle error.
    if (fd < 0)
        throw HddInfoError(msgNoHandle());
    return fd;
}

enum class ScsiOutcome { Ok, Unsupported, DeviceError };

struct ScsiAnswer
{
    ScsiOutcome outcome = ScsiOutcome::Unsupported;
    int received = 0;
};

int senseKey(const std::array<unsigned char, 64>& sense, int length)
{
    // Fewer than three sense bytes cannot hold a key in either format.
    if (length < 3)
        return -1;
    const int responseCode = sense[0] & 0x7F;
    // Descriptor format keeps the key in byte 1 and fixed format keeps it in byte 2. Any other
    // response code gives -1, which the caller treats as a device error.
    if (responseCode == 0x72 || responseCode == 0x73)
        return sense[1] & 0x0F;
    if (responseCode == 0x70 || responseCode == 0x71)
        return sense[2] & 0x0F;
    return -1;
}

ScsiAnswer sendScsiCommand(int fd, const unsigned char* cdb, unsigned char cdbLength, unsigned char* data,
                           unsigned int length)
{
    std::array<unsigned char, 64> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = cdbLength;
    // The kernel writes at most this many sense bytes and reports the count in sb_len_wr.
    io.mx_sb_len = sense.size();
    io.dxfer_len = length;
    io.dxferp = data;
    io.cmdp = const_cast<unsigned char*>(cdb);
    io.sbp = sense.data();
    io.timeout = 5000;
    // A failing ioctl returns the default answer, Unsupported with nothing received, so the caller
    // can try other routes.
    if (::ioctl(fd, SG_IO, &io) < 0)
        return {};
    // resid is what the device did not transfer: 512 requested with resid 12 gives 500, clamped to
    // 0..length.
    const int received = std::clamp(int(length) - io.resid, 0, int(length));
    if ((io.info & SG_INFO_OK_MASK) == SG_INFO_OK)
        return {ScsiOutcome::Ok, received};
    constexpr unsigned int kDriverSense = 0x08;
    // A host error, or any driver flag besides the sense-available one, is a device error
    // regardless of the sense data.
    if (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0)
        return {ScsiOutcome::DeviceError, 0};
    switch (senseKey(sense, io.sb_len_wr)) {
    case 0x01: // recovered error: the command completed, some translators report the ATA registers so
        return {ScsiOutcome::Ok, received};
    case 0x05: // illegal request: the device or its translator does not know the command
        return {ScsiOutcome::Unsupported, 0};
    default:
        return {ScsiOutcome::DeviceError, 0};
    }
}

// The kernel's identify answer has its text fields already in reading order.
bool identifyThroughKernel(int fd, IdentifyBlock& block)
{
    // The answer is filled into a local copy, so block is overwritten only on success.
    IdentifyBlock answer{};
    if (::ioctl(fd, HDIO_GET_IDENTITY, answer.data()) != 0)
        return false;
    // The serial (words 10-19), revision (23-26) and model (27-46) go back to ATA byte order, so
    // DecodeIdentifyBlock treats both identify routes alike.
    swapTextWords(answer, 10, 10);
    swapTextWords(answer, 23, 4);
    swapTextWords(answer, 27, 20);
    block = answer;
    return true;
}

ScsiOutcome identifyThroughPassThrough(int fd, IdentifyBlock& block)
{
    // ATA PASS-THROUGH(16): PIO data-in, one block of 512 bytes towards the host, IDENTIFY DEVICE.
    const std::array<unsigned char, 16> cdb{0x85, 4 << 1, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0};
    IdentifyBlock answer{};
    // The 512-byte block is the transfer buffer, and block is replaced only when the outcome is
    // Ok.
    const ScsiAnswer result = sendScsiCommand(fd, cdb.data(), cdb.size(), answer.data(), answer.size());
    if (result.outcome == ScsiOutcome::Ok)
        block = answer;
    return result.outcome;
}

} // namespace

HddInfoError::HddInfoError(const QString& text) : std::runtime_error(text.toStdString()) {}

QString HddInfoError::text() const { return QString::fromStdString(what()); }

QString StripLowChars(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Trims every character at or below U+0020, including NUL and other controls, from both ends
    // but not from the inside: "  AB C\0" becomes "AB C".
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

IdentifyData DecodeIdentifyBlock(const IdentifyBlock& block)
{
    IdentifyData d;
    const quint16 config = wordAt(block, 0);
    // The bits of word 0 are tested in order, so a set bit 15 wins over the removable and fixed
    // bits.
    if (config & 0x8000)
        d.type = TDriveType::dtCDROM;
    else if (config & 0x0080)
        d.type = TDriveType::dtRemovable;
    else if (config & 0x0040)
        d.type = TDriveType::dtFixed;
    else
        d.type = TDriveType::dtUnknown;
    d.cylsTotal = wordAt(block, 1);
    d.headTotal = wordAt(block, 3);
    d.bpt = wordAt(block, 4);
    d.bps = wordAt(block, 5);
    d.spt = wordAt(block, 6);
    d.serial = ataText(block, 10, 10);
    d.revision = ataText(block, 23, 4);
    d.model = ataText(block, 27, 20);
    // Word 21 counts the buffer in 512-byte units, so 16 gives 8192 bytes.
    d.bufSize = quint32(wordAt(block, 21)) * 512;
    d.ecc = wordAt(block, 22);
    // Words 60 and 61 form a 32-bit count, low word first: 0x0000 and 0x0100 give 0x01000000
    // sectors.
    d.lbaSectors = quint32(wordAt(block, 60)) | (quint32(wordAt(block, 61)) << 16);
    const quint64 sectors = d.lbaSectors >= kLbaSizeThreshold
                                ? quint64(d.lbaSectors)
                                : quint64(d.cylsTotal) * d.headTotal * d.spt;
    // The size assumes 512-byte sectors in both cases.
    d.size = 512 * sectors;
    return d;
}

bool IsPlausibleIdentifyBlock(const IdentifyBlock& block)
{
    // A block whose bytes are all equal, such as all zero from a device that filled nothing in, is
    // rejected.
    if (std::all_of(block.begin(), block.end(), [&](std::uint8_t b) { return b == block[0]; }))
        return false;
    // When byte 510 is 0xA5, all 512 bytes must sum to 0 modulo 256. Without that mark the block
    // is accepted unchecked.
    if (block[510] != 0xA5)
        return true;
    std::uint8_t sum = 0;
    for (const std::uint8_t b : block)
        sum = std::uint8_t(sum + b);
    return sum == 0;
}

TDriveType DriveTypeFromScsiPeripheral(int peripheralType)
{
    // Peripheral types not listed here give dtUnknown.
    switch (peripheralType) {
    case 0:
        return TDriveType::dtFixed;
    case 1:
        return TDriveType::dtTape;
    case 5:
        return TDriveType::dtCDROM;
    case 7:
        return TDriveType::dtOptical;
    case 12:
        return TDriveType::dtArray;
    default:
        return TDriveType::dtUnknown;
    }
}

QString DecodeZeroRightsSerial(const QString& serial)
{
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (hexOnly.match(serial).hasMatch()) {
        // An odd-length string loses its last digit, and each decoded byte pair is swapped: "3231"
        // decodes to "21" and swaps to "12".
        QByteArray bytes = QByteArray::fromHex(serial.left(serial.size() & ~qsizetype(1)).toLatin1());
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        // Digits-only serials also look like hex; keep them unless they decode to readable text.
        const QString decoded = StripLowChars(QString::fromLatin1(bytes));
        const bool readable = !decoded.isEmpty() && std::all_of(decoded.begin(), decoded.end(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F;
        });
        if (readable)
            return decoded;
    }
    // A serial that is not hex, or that decodes to empty or unreadable text, is returned as given,
    // cut to 21 characters. For example, "0000" decodes to NUL bytes, strips to empty and comes
    // back unchanged.
    return serial.left(21);
}

bool IsFixedDisk(const QString& disk, const SystemPaths& paths)
{
    const QString base = paths.sysBlock + u'/' + disk;
    // The kernel's removable flag decides first. A missing attribute reads as empty and does not
    // count as removable.
    if (readTextAttribute(base + QStringLiteral("/removable")) == u"1")
        return false;
    // The MMC layer never marks its disks removable; the card says what it is: "MMC" for soldered
    // eMMC, "SD" (or "SDIO" for combined cards) for a card in a slot.
    if (disk.startsWith(u"mmcblk")) {
        const QString card = readTextAttribute(base + QStringLiteral("/device/type"));
        if (card == u"SD" || card == u"SDIO")
            return false;
    }
    // The disk counts as fixed only if its device path crosses no USB or FireWire hub and does not
    // lie in the virtual tree.
    const QStringList place = devicePlace(paths, disk);
    return !onHotPlugBus(place) && !inVirtualTree(place);
}

QStringList PhysicalDisks(const SystemPaths& paths)
{
    struct Candidate
    {
        bool detachable;
        DiskOrderKey key;
        QString name;
    };
    std::vector<Candidate> candidates;
    // Entries under the block directory that do not name a whole disk are skipped.
    const QStringList entries = QDir(paths.sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (diskNamePattern().match(entry).hasMatch())
            candidates.push_back({!IsFixedDisk(entry, paths), orderKey(entry), entry});
    // Fixed disks come before detachable ones, each group in kernel order, so drive 0 is the first
    // fixed disk when there is one. For example, sda on USB, sdb and nvme0n1 are listed as
    // nvme0n1, sdb, sda.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.detachable != b.detachable)
            return !a.detachable;
        return a.key < b.key;
    });
    QStringList disks;
    for (const Candidate& c : candidates)
        disks.append(c.name);
    return disks;
}

QString DeviceDatabaseSerial(const QString& disk, const SystemPaths& paths)
{
    if (disk.isEmpty())
        return {};
    // The short udev serial is preferred over the full one. After them come the sysfs serial
    // attributes, then the unit serial page, and last the wwid attribute, which may also be empty.
    for (const auto key : {QStringView(u"ID_SERIAL_SHORT"), QStringView(u"ID_SERIAL")}) {
        const QString serial = udevProperty(paths, disk, key);
        if (!serial.isEmpty())
            return serial;
    }
    const QString base = paths.sysBlock + u'/' + disk;
    for (const QString& attribute : {QStringLiteral("/device/serial"), QStringLiteral("/serial")}) {
        const QString serial = readTextAttribute(base + attribute);
        if (!serial.isEmpty())
            return serial;
    }
    const QString pageSerial = unitSerialFromPage(readAttribute(base + QStringLiteral("/device/vpd_pg80")));
    if (!pageSerial.isEmpty())
        return pageSerial;
    return readTextAttribute(base + QStringLiteral("/device/wwid"));
}

THDDInfo::THDDInfo(QObject* owner) : QObject(owner) {}

void THDDInfo::setDrive(TDrive drive)
{
    fDrive = drive;
    // The name follows the drive number, so queryByName's PhysicalDriveN form resolves to the same
    // list index.
    fName = QStringLiteral("PhysicalDrive") + QString::number(int(drive));
    // Each setter re-runs the query with the current method, so a query error surfaces from the
    // setter.
    GetInfo();
}

void THDDInfo::setDeviceName(const QString& name)
{
    fName = name;
    GetInfo();
}

void THDDInfo::GetInfo()
{
    // Clearing first means a failed query never leaves values from the previous drive.
    QMutexLocker lock(&g_blockMutex);
    clearProperties();
    try {
        switch (fMethod) {
        case TGetInfoMethod::gimAuto:
            queryAuto(diskOfDrive());
            break;
        case TGetInfoMethod::gimNT:
            queryAta(diskOfDrive());
            break;
        case TGetInfoMethod::gimScsi:
            queryScsiAddress();
            break;
        case TGetInfoMethod::gim9x:
            throw HddInfoError(QStringLiteral("No device!"));
        case TGetInfoMethod::gimByName:
            queryByName();
            break;
        case TGetInfoMethod::gimASPI:
            throw HddInfoError(QStringLiteral("ASPI not Supported!"));
        case TGetInfoMethod::gimZeroRights:
            queryZeroRights(diskOfDrive());
            break;
        case TGetInfoMethod::gimWMI:
            queryDeviceDatabase(diskOfDrive());
            break;
        }
    } catch (...) {
        // Fields that the failed route had already set are cleared, and the error is rethrown
        // unchanged.
        clearProperties();
        throw;
    }
}

void THDDInfo::clearProperties()
{
    // Only the ATA route writes g_block; the other routes leave it zeroed.
    g_block.fill(0);
    fType = TDriveType::dtUnknown;
    fCylsTotal = fHeadTotal = fBPT = fBPS = fSPT = 0;
    fVendor = {};
    fSerial.clear();
    fRevision.clear();
    fModel.clear();
    fBufSize = 0;
    fECC = 0;
    fLBASectors = 0;
    fSize = 0;
    fIde = false;
    fDisk.clear();
}

QString THDDInfo::diskOfDrive() const
{
    // value() gives an empty string for an index beyond the list, which becomes the no-handle
    // error.
    const QString disk = PhysicalDisks(fPaths).value(int(fDrive));
    if (disk.isEmpty())
        throw HddInfoError(msgNoHandle());
    return disk;
}

void THDDInfo::queryAuto(const QString& disk)
{
    // ATA identify is tried first. If it fails, its partial state is cleared and the SCSI inquiry
    // follows.
    try {
        queryAta(disk);
        return;
    } catch (const HddInfoError&) {
        clearProperties();
    }
    // Inquiry data without a unit serial is kept only if the no-rights route finds nothing better.
    struct Inquiry
    {
        TDriveType type;
        QString model;
        QString revision;
    };
    std::optional<Inquiry> inquiry;
    try {
        queryScsi(disk);
        // An inquiry that found a unit serial is final. Without a serial, its type, model and
        // revision are saved for later.
        if (!fSerial.isEmpty())
            return;
        inquiry = Inquiry{fType, fModel, fRevision};
    } catch (const HddInfoError&) {
    }
    clearProperties();
    try {
        queryZeroRights(disk);
    } catch (const HddInfoError&) {
        // If the no-rights route also fails, the saved inquiry is restored without a serial. With
        // nothing saved, the no-rights error propagates.
        if (!inquiry)
            throw;
        clearProperties();
        fDisk = disk;
        fType = inquiry->type;
        fModel = inquiry->model;
        fRevision = inquiry->revision;
    }
}

void THDDInfo::queryAta(const QString& disk)
{
    // The device is opened read-write, so a node the user may only read fails here with the
    // no-handle error before any identify.
    const FileDescriptor fd(openDevice(fPaths, disk, O_RDWR));
    IdentifyBlock block{};
    // Pass-through is tried only when the kernel ioctl fails, and its outcome chooses between the
    // two error texts.
    if (!identifyThroughKernel(fd.get(), block)) {
        switch (identifyThroughPassThrough(fd.get(), block)) {
        case ScsiOutcome::Ok:
            break;
        case ScsiOutcome::Unsupported:
            throw HddInfoError(msgIoctlFailed());
        case ScsiOutcome::DeviceError:
            throw HddInfoError(msgIoctlError());
        }
    }
    // The answer from either route must look plausible before it is stored and decoded.
    if (!IsPlausibleIdentifyBlock(block))
        throw HddInfoError(msgIoctlError());
    g_block = block;
    applyBlock();
    fIde = true;
    fDisk = disk;
}

void THDDInfo::applyBlock()
{
    const IdentifyData d = DecodeIdentifyBlock(g_block);
    fType = d.type;
    fCylsTotal = d.cylsTotal;
    fHeadTotal = d.headTotal;
    fBPT = d.bpt;
    fBPS = d.bps;
    fSPT = d.spt;
    fSerial = d.serial;
    fRevision = d.revision;
    fModel = d.model;
    fBufSize = d.bufSize;
    fECC = d.ecc;
    fLBASectors = d.lbaSectors;
    fSize = d.size;
}

void THDDInfo::queryScsi(const QString& disk)
{
    const FileDescriptor fd(openDevice(fPaths, disk, O_RDONLY));
    std::array<unsigned char, 96> inquiry{};
    // The allocation length equals the 96-byte buffer. At least 36 bytes must arrive, enough for
    // the fields read below.
    const std::array<unsigned char, 6> standard{0x12, 0, 0, 0, inquiry.size(), 0};
    const ScsiAnswer answer = sendScsiCommand(fd.get(), standard.data(), standard.size(), inquiry.data(),
                                              inquiry.size());
    constexpr unsigned char kNoDeviceQualifier = 3;
    // A qualifier of 3 in the top three bits of byte 0 is refused like a failed command.
    if (answer.outcome != ScsiOutcome::Ok || answer.received < 36 || (inquiry[0] >> 5) == kNoDeviceQualifier)
        throw HddInfoError(msgInquiryFailed());
    const auto field = [&](int offset, int length) {
        return StripLowChars(printable(reinterpret_cast<const char*>(inquiry.data()) + offset, length));
    };
    // The low five bits of byte 0 give the peripheral type; vendor, product and revision sit at
    // offsets 8, 16 and 32.
    fType = DriveTypeFromScsiPeripheral(inquiry[0] & 0x1F);
    const QString vendorId = field(8, 8);
    const QString productId = field(16, 16);
    // Vendor and product are joined by a space, so "V1" and "P2" give "V1 P2"; an empty vendor
    // leaves only the product.
    fModel = vendorId.isEmpty() ? productId : StripLowChars(vendorId + u' ' + productId);
    fRevision = field(32, 4);

    std::array<unsigned char, 252> page{};
    // The same command with the page bit set asks for page 0x80. A failure here leaves the serial
    // empty instead of throwing.
    const std::array<unsigned char, 6> serialPage{0x12, 0x01, 0x80, 0, page.size(), 0};
    const ScsiAnswer pageAnswer = sendScsiCommand(fd.get(), serialPage.data(), serialPage.size(), page.data(),
                                                  page.size());
    if (pageAnswer.outcome == ScsiOutcome::Ok)
        fSerial = unitSerialFromPage(QByteArray(reinterpret_cast<const char*>(page.data()), pageAnswer.received));
    fIde = false;
    fDisk = disk;
}

void THDDInfo::queryZeroRights(const QString& disk)
{
    const QString base = fPaths.sysBlock + u'/' + disk;
    // A disk without a sysfs directory fails before any attribute is read.
    if (!QFileInfo(base).isDir())
        throw HddInfoError(msgZeroRightsFailed());
    bool typeKnown = false;
    // A numeric device/type is read as a SCSI peripheral type. Without one, the removable flag
    // picks removable or fixed.
    const int peripheral = readTextAttribute(base + QStringLiteral("/device/type")).toInt(&typeKnown);
    if (typeKnown)
        fType = DriveTypeFromScsiPeripheral(peripheral);
    else if (readTextAttribute(base + QStringLiteral("/removable")) == u"1")
        fType = TDriveType::dtRemovable;
    else
        fType = TDriveType::dtFixed;

    QString model = readTextAttribute(base + QStringLiteral("/device/model"));
    if (model.isEmpty())
        model = udevProperty(fPaths, disk, u"ID_MODEL");
    // The model is cut to 40 characters and the revision to 8 before trimming.
    fModel = StripLowChars(model.left(40));
    QString revision = readTextAttribute(base + QStringLiteral("/device/rev"));
    if (revision.isEmpty())
        revision = readTextAttribute(base + QStringLiteral("/device/firmware_rev"));
    if (revision.isEmpty())
        revision = udevProperty(fPaths, disk, u"ID_REVISION");
    fRevision = StripLowChars(revision.left(8));
    // The serial comes from the same lookup as the database route, then passes through the hex
    // decoding.
    fSerial = StripLowChars(DecodeZeroRightsSerial(DeviceDatabaseSerial(disk, fPaths)));

    // The kernel counts the size in 512-byte units whatever the sector size.
    const quint64 units = readTextAttribute(base + QStringLiteral("/size")).toULongLong();
    const quint16 sectorBytes = readTextAttribute(base + QStringLiteral("/queue/logical_block_size")).toUShort();
    fBPS = sectorBytes;
    // Example: a size of 1953525168 with 4096-byte logical blocks gives 1000204886016 bytes and
    // 244190646 sectors; the sector count is capped at 0xFFFFFFFF.
    fSize = units * 512;
    // A missing block size leaves the sector count at 0 rather than dividing by zero.
    if (sectorBytes > 0)
        fLBASectors = quint32(std::min<quint64>(fSize / sectorBytes, 0xFFFFFFFFu));
    fIde = false;
    fDisk = disk;
}

void THDDInfo::queryDeviceDatabase(const QString& disk)
{
    const QString serial = DeviceDatabaseSerial(disk, fPaths);
    // Without a serial this route fails outright. With one, the no-rights route fills the other
    // fields, and its decoded serial is then replaced by the raw one.
    if (serial.isEmpty())
        throw HddInfoError(msgDatabaseFailed());
    queryZeroRights(disk);
    fSerial = serial;
}

void THDDInfo::queryByName()
{
    static const QRegularExpression numbered(QStringLiteral("^PhysicalDrive(\\d)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString disk = fName;
    // The name may be "sda", "/dev/sda" or PhysicalDrive0 to PhysicalDrive9 in any letter case;
    // the numbered form is resolved through PhysicalDisks.
    if (disk.startsWith(QStringLiteral("/dev/")))
        disk = disk.mid(5);
    if (const auto match = numbered.match(disk); match.hasMatch())
        disk = PhysicalDisks(fPaths).value(match.captured(1).toInt());
    // A name is a disk name, never a path the caller could steer elsewhere.
    if (disk.isEmpty() || disk.contains(u'/') || disk.startsWith(u'.')
        || !QFileInfo(fPaths.sysBlock + u'/' + disk).isDir())
        throw HddInfoError(msgByNameFailed());
    // Any inquiry failure is reported under the by-name error text.
    try {
        queryScsi(disk);
    } catch (const HddInfoError&) {
        throw HddInfoError(msgByNameFailed());
    }
}

namespace {
struct ScsiAddress
{
    int host = -1;
    int channel = -1;
    int target = -1;
    int lun = -1;
    QString entry;
};

QList<ScsiAddress> scsiAddresses(const SystemPaths& paths)
{
    QList<ScsiAddress> addresses;
    const QStringList entries = QDir(paths.scsiDevices).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(u':');
        // Entries that are not four colon-separated parts, or whose parts are not all numbers, are
        // skipped.
        if (parts.size() != 4)
            continue;
        ScsiAddress a;
        bool ok[4] = {};
        a.host = parts[0].toInt(&ok[0]);
        a.channel = parts[1].toInt(&ok[1]);
        a.target = parts[2].toInt(&ok[2]);
        a.lun = parts[3].toInt(&ok[3]);
        a.entry = entry;
        if (ok[0] && ok[1] && ok[2] && ok[3])
            addresses.append(a);
    }
    return addresses;
}
} // namespace

void THDDInfo::setScsiPort(int port)
{
    // The port must name an existing hostN directory. Choosing a port clears the bus and device
    // and recounts the addresses.
    if (port < 0 || !QFileInfo(fPaths.scsiHosts + QStringLiteral("/host") + QString::number(port)).isDir())
        throw HddInfoError(QStringLiteral("Wrong port number!"));
    fScsiPort = port;
    fScsiBus = -1;
    fScsiDevice = -1;
    fScsiName = fPaths.scsiHosts + QStringLiteral("/host") + QString::number(port);
    countScsiAddresses();
}

void THDDInfo::setScsiBus(int bus)
{
    // A bus is accepted only after a port is set and only below the counted bus count. Setting it
    // resets the device and recounts the devices on that bus.
    if (fScsiPort < 0 || bus < 0 || bus >= fScsiBusCount)
        throw HddInfoError(QStringLiteral("Wrong bus number!"));
    fScsiBus = bus;
    fScsiDevice = -1;
    countScsiAddresses();
}

void THDDInfo::setScsiDevice(int device)
{
    if (fScsiBus < 0 || device < 0 || device >= fScsiDevCount)
        throw HddInfoError(QStringLiteral("Wrong device number!"));
    fScsiDevice = device;
}

void THDDInfo::countScsiAddresses()
{
    int buses = 0;
    int devices = 0;
    for (const ScsiAddress& a : scsiAddresses(fPaths)) {
        if (a.host != fScsiPort)
            continue;
        // The counts are one past the highest channel and target seen, not the number of entries,
        // so targets 0 and 5 give 6.
        buses = std::max(buses, a.channel + 1);
        // With no bus chosen, devices are counted over every channel of the port.
        if (fScsiBus < 0 || a.channel == fScsiBus)
            devices = std::max(devices, a.target + 1);
    }
    // The counts are clamped to fit the 16-bit fields.
    fScsiBusCount = quint16(std::min(buses, 0xFFFF));
    fScsiDevCount = quint16(std::min(devices, 0xFFFF));
}

QString THDDInfo::diskAtScsiAddress() const
{
    for (const ScsiAddress& a : scsiAddresses(fPaths)) {
        if (a.host != fScsiPort || a.channel != fScsiBus || a.target != fScsiDevice)
            continue;
        // The first block device under the matching address, in name order, is taken as the disk.
        const QStringList disks = QDir(fPaths.scsiDevices + u'/' + a.entry + QStringLiteral("/device/block"))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!disks.isEmpty())
            return disks.first();
    }
    return {};
}

void THDDInfo::queryScsiAddress()
{
    // Without a chosen device, the drive number picks the disk, as in the other routes.
    if (fScsiDevice < 0) {
        queryScsi(diskOfDrive());
        return;
    }
    const QString disk = diskAtScsiAddress();
    if (disk.isEmpty())
        throw HddInfoError(msgNoHandle());
    queryScsi(disk);
}

} // namespace velun::platform
