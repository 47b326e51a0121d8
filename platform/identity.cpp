/*
 * Works out the machine identifier and the facts about the running client sent beside it.
 * MachineId tries its sources in a fixed order and stops at the first non-empty answer: the device
 * database serial, then the drive component's serial for two device names, then the adapter
 * address. It then maps that answer through the alias table. The sources are process-wide and can
 * be replaced; each call copies them under a mutex and falls back to the system functions defined
 * here for any member left empty.
 */
#include "platform/identity.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace velun {
namespace {

using platform::StripLowChars;

// Guards g_sources and is held only while copying or swapping them, never while a source runs.
QMutex g_sourcesMutex;
IdentitySources g_sources;

// Serials of machines that share one registration; the distributor's data, none by default.
const QHash<QString, QString>& builtInAliases()
{
    static const QHash<QString, QString> table;
    return table;
}

// Serials are ASCII; upper-casing only a–z keeps the identifier the same under every locale.
QString upperAscii(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return text;
}

// Upper-cases before stripping and keeps any length, so a one-character database serial such as
// "a" still becomes "A" and ends MachineId's chain.
QString databaseSerial(const QString& raw) { return StripLowChars(upperAscii(raw)); }

// A disk serial of one to three characters is a placeholder, not an identity.
QString diskSerial(const QString& raw)
{
    const QString serial = upperAscii(StripLowChars(raw));
    // Example: " ab1 " strips to "ab1" and upper-cases to "AB1". At three characters it yields
    // empty, letting MachineId try its next source.
    return serial.size() < 4 ? QString() : serial;
}

// Catches every exception type, not only HddInfoError, and returns a default-constructed value of
// the step's own return type (an empty QString or QHash).
template<typename Step>
auto runStep(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (...) {
        return {};
    }
}

QString systemDeviceDatabaseSerial()
{
    return FirstDiskSerial();
}

QString systemDriveSerial(const QString& deviceName, bool queryAgain)
{
    return DriveRouteSerial(deviceName, queryAgain);
}

QHash<QString, QString> systemAliases()
{
    QHash<QString, QString> aliases = builtInAliases();
    // A file that cannot be opened leaves only the built-in table. At most 1 MiB is read, and
    // insert lets a configured serial replace a built-in one.
    QFile file(MachineAliasesPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QHash<QString, QString> configured = ParseMachineAliases(QString::fromUtf8(file.read(1 << 20)));
        for (auto it = configured.cbegin(); it != configured.cend(); ++it)
            aliases.insert(it.key(), it.value());
    }
    return aliases;
}

IdentitySources currentSources()
{
    IdentitySources s;
    {
        // The copy is taken under the lock and the sources then run unlocked. A slow disk query
        // therefore never blocks setIdentitySources, and each call works with one consistent set.
        QMutexLocker lock(&g_sourcesMutex);
        s = g_sources;
    }
    // Empty members fall back one by one, so a single source can be replaced while the others stay
    // the system's.
    if (!s.deviceDatabaseSerial)
        s.deviceDatabaseSerial = systemDeviceDatabaseSerial;
    if (!s.driveSerial)
        s.driveSerial = systemDriveSerial;
    if (!s.macAddress)
        s.macAddress = MacAddress;
    if (!s.aliases)
        s.aliases = systemAliases;
    return s;
}

} // namespace

QString MachineId()
{
    // Returned only stripped, neither upper-cased nor looked up in the aliases; a blank value
    // falls through to the sources.
    const QString forced = StripLowChars(qEnvironmentVariable("VELUN_MACHINE_ID"));
    if (!forced.isEmpty())
        return forced;

    const IdentitySources s = currentSources();
    QString id = runStep([&] { return databaseSerial(s.deviceDatabaseSerial()); });
    if (id.isEmpty())
        id = runStep([&] { return diskSerial(s.driveSerial(QStringLiteral("PhysicalDrive0"), false)); });
    if (id.isEmpty())
        id = runStep([&] { return diskSerial(s.driveSerial(QStringLiteral("PhysicalDrive1"), true)); });
    if (StripLowChars(id).isEmpty())
        id = runStep([&] { return StripLowChars(s.macAddress()); });
    // The lookup uses the exact id, which the serial and adapter steps have already upper-cased
    // like ParseMachineAliases keys; an id not in the table comes back unchanged.
    const QHash<QString, QString> aliases = runStep([&] { return s.aliases(); });
    return aliases.value(id, id);
}

IdentitySources setIdentitySources(IdentitySources sources)
{
    QMutexLocker lock(&g_sourcesMutex);
    // The by-value parameter carries the previous sources back out, and the caller can pass them
    // in again to restore them.
    std::swap(g_sources, sources);
    return sources;
}

QString FirstDiskSerial(const platform::SystemPaths& paths)
{
    // value(0) gives an empty name when no physical disk is listed.
    return platform::DeviceDatabaseSerial(platform::PhysicalDisks(paths).value(0), paths);
}

QString DriveRouteSerial(const QString& deviceName, bool queryAgain, const platform::SystemPaths& paths)
{
    // A fresh component per call, so no earlier query's properties carry over. Paths and method
    // are set first because setDeviceName already queries with them, and any HddInfoError reaches
    // the caller.
    platform::THDDInfo info(nullptr);
    info.setSystemPaths(paths);
    info.setMethod(platform::TGetInfoMethod::gimAuto);
    info.setDeviceName(deviceName);
    info.setDrive(platform::TDrive::dPrimaryMaster);
    if (queryAgain)
        info.GetInfo();
    return info.serialNumber();
}

QString ComputerName()
{
    // Linux allows 64 characters where Windows stopped at 15; the name is kept whole.
    return QSysInfo::machineHostName().left(63);
}

QString WindowsUserName()
{
    // sysconf gives -1 when the limit is indeterminate, hence the 16 KiB fallback buffer.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A zero result with found still null means the account has no entry, so both are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    // Accounts from directories the name service cannot reach still have a login name.
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

QString ChooseLocalAddress(const QStringList& resolved, const QStringList& adapterAddresses)
{
    // Takes the first text that parses as IPv4, in list order, normalised by QHostAddress; IPv6
    // and unparsable entries are skipped.
    const auto firstIpv4 = [](const QStringList& candidates, bool loopbackAllowed) -> QString {
        for (const QString& text : candidates) {
            const QHostAddress address(text);
            if (address.protocol() == QAbstractSocket::IPv4Protocol && (loopbackAllowed || !address.isLoopback()))
                return address.toString();
        }
        return {};
    };
    // Linux host files usually map the host name to 127.0.1.1; the adapters know the address others see.
    for (const QString& found : {firstIpv4(resolved, false), firstIpv4(adapterAddresses, false),
                                 firstIpv4(resolved, true)})
        if (!found.isEmpty())
            return found;
    return QStringLiteral("127.0.0.1");
}

QString LocalIpAddress()
{
    QStringList resolved;
    for (const QHostAddress& address : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        resolved.append(address.toString());
    QStringList adapterAddresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        adapterAddresses.append(address.toString());
    return ChooseLocalAddress(resolved, adapterAddresses);
}

namespace {
QString formattedAdapterAddress(const QString& hardwareAddress)
{
    // SkipEmptyParts makes "aa::bb" count fewer parts, and an address with more than six parts is
    // cut to its first six.
    const QStringList parts = hardwareAddress.split(u':', Qt::SkipEmptyParts);
    if (parts.size() < 6)
        return {}; // no address (tunnels, point-to-point links)
    QStringList bytes;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        // Each part must be one or two hex digits; e.g. "0:1a:2b:3c:4d:5e" becomes
        // "00-1A-2B-3C-4D-5E".
        if (!ok || value > 0xFF || parts[i].size() > 2)
            return {};
        bytes.append(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
    }
    return bytes.join(u'-');
}
} // namespace

QString FirstAdapterAddress(const QList<NetworkAdapter>& adapters)
{
    static const QString zero = QStringLiteral("00-00-00-00-00-00");
    // Two passes over the same list, physical adapters first, then the rest. Loopback adapters and
    // the all-zero address are skipped in both passes.
    for (const bool physicalPass : {true, false}) {
        for (const NetworkAdapter& adapter : adapters) {
            if (adapter.loopback || adapter.physical != physicalPass)
                continue;
            const QString formatted = formattedAdapterAddress(adapter.hardwareAddress);
            if (!formatted.isEmpty() && formatted != zero)
                return formatted;
        }
    }
    return {};
}

QString MacAddress()
{
    QList<NetworkAdapter> adapters;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const bool loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack)
                              || iface.type() == QNetworkInterface::Loopback;
        // An adapter counts as physical when its sysfs entry has a device link.
        const bool physical = QFileInfo::exists(QStringLiteral("/sys/class/net/") + iface.name()
                                                + QStringLiteral("/device"));
        adapters.append({iface.hardwareAddress(), loopback, physical});
    }
    return FirstAdapterAddress(adapters);
}

QHash<QString, QString> ParseMachineAliases(const QString& text)
{
    QHash<QString, QString> aliases;
    // Splitting on \n alone also handles CRLF text, because StripLowChars drops the trailing \r.
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = StripLowChars(rawLine);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The first '=' splits the line, so the shared side may itself contain '='. Keys are
        // upper-cased, and a later line for the same serial replaces an earlier one.
        const qsizetype separator = line.indexOf(u'=');
        if (separator < 0)
            continue;
        const QString serial = upperAscii(StripLowChars(line.left(separator)));
        const QString shared = StripLowChars(line.mid(separator + 1));
        if (!serial.isEmpty() && !shared.isEmpty())
            aliases.insert(serial, shared);
    }
    return aliases;
}

QString MachineAliasesPath()
{
    const QString configured = qEnvironmentVariable("VELUN_MACHINE_ALIASES");
    return configured.isEmpty() ? QStringLiteral("/etc/velun/machine-aliases") : configured;
}

} // namespace velun
