/*
 * Reads the system's IPv4 address table and interface table through IP Helper calls and folds them
 * into AdaptorTable's records, one for each interface index that has a stored address. A full
 * update first copies the address table into the table's fixed array. Every update then sizes the
 * interface table, reads it into a byte buffer and checks its row count against that buffer. Each
 * row with a matching address then goes to applyRow. Records are found again by interface index,
 * so the byte counters kept from one update give the deltas of the next. Failures raised before
 * any record is touched end the update, and only a full update reports them in a message box.
 */
#include "monitor/core/zAdaptors.h"

#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zAdaptors {

namespace {

// Strides for walking the raw tables: each table is a 4-byte count followed by rows of these sizes
// back to back, so row 2 of the interface table starts at 4 + 860 * 2 = 1724.
constexpr std::size_t IfRowSize = sizeof(MIB_IFROW);          // 860
constexpr std::size_t AddressRowSize = sizeof(MIB_IPADDRROW); // 24
// A size from the first interface-table probe that makes UpdateAdaptors skip its second,
// scratch-buffer probe.
constexpr ULONG UnsupportedProbeSize = 11192;

// A failure that ends an update before any record is touched.
struct UpdateFailure {
    // The number and description go into the error box text; the number 0 with empty text is used
    // when the address table reports no usable size.
    int number = 0;
    QString description;
};

UpdateFailure subscriptOutOfRange() { return {9, QStringLiteral("Subscript out of range")}; }

// Copies four bytes at any offset, with no alignment needed, in the machine's byte order. A buffer
// too short for them throws the subscript failure instead of reading past its end: offset 0 needs
// at least 4 bytes.
std::int32_t readInt32(const std::vector<unsigned char> &buffer, std::size_t offset)
{
    if (buffer.size() < offset + 4)
        throw subscriptOutOfRange();
    std::int32_t value = 0;
    std::memcpy(&value, buffer.data() + offset, 4);
    return value;
}

// The bytes of a fixed text field of a row, read as the system's code page,
// without any NUL characters.
QString fieldText(const void *field, std::size_t size)
{
    // The whole fixed field is converted, padding included, and the NULs are dropped afterwards.
    QString text = QString::fromLocal8Bit(static_cast<const char *>(field), static_cast<qsizetype>(size));
    text.remove(QChar(u'\0'));
    return text;
}

void readAddressTable(AdaptorTable &t)
{
    // The first call passes no table and is used only for the size it writes back; its return
    // value is ignored.
    ULONG size = 0;
    GetIpAddrTable(nullptr, &size, 1);
    // A size of zero, or one that turns negative when read as a signed 32-bit value, ends the
    // update with the blank failure.
    if (static_cast<std::int32_t>(size) <= 0)
        throw UpdateFailure{0, QString()};
    std::vector<unsigned char> buffer(size);
    GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE *>(buffer.data()), &size, 1);
    // The count is stored as the system gave it, even when it is more than MaxAddressRows.
    t.IPAddressCount = readInt32(buffer, 0);
    for (std::int32_t row = 0; row < t.IPAddressCount; ++row) {
        const std::size_t offset = 4 + AddressRowSize * static_cast<std::size_t>(row);
        // A table of 17 rows stores rows 0 to 15 and then throws at row 16, with IPAddressCount
        // already set to 17.
        if (row >= MaxAddressRows || buffer.size() < offset + AddressRowSize)
            throw subscriptOutOfRange();
        std::memcpy(&t.IPAddressRows[static_cast<std::size_t>(row)], buffer.data() + offset, AddressRowSize);
    }
}

// A linear search of the stored rows in which the first match wins. A null result means the
// interface has no stored IPv4 address, and UpdateAdaptors then skips it.
const MIB_IPADDRROW *addressOf(const AdaptorTable &t, DWORD ifIndex)
{
    // After a full update that met more rows than fit, only the stored ones are searched.
    const std::int32_t stored = std::min<std::int32_t>(t.IPAddressCount, MaxAddressRows);
    for (std::int32_t row = 0; row < stored; ++row)
        if (t.IPAddressRows[static_cast<std::size_t>(row)].dwIndex == ifIndex)
            return &t.IPAddressRows[static_cast<std::size_t>(row)];
    return nullptr;
}

// Appends a blank record, whose IfIndex is 0, when none matches; applyRow sets the index right
// after. A deque keeps references to earlier records valid across the append.
AdaptorInfo &recordFor(std::deque<AdaptorInfo> &Adaptors, DWORD ifIndex)
{
    for (AdaptorInfo &record : Adaptors)
        if (record.IfIndex == static_cast<std::int32_t>(ifIndex))
            return record;
    Adaptors.emplace_back();
    return Adaptors.back();
}

// Descriptive fields change only when full is set; counters, deltas, status and errors change on
// every call.
void applyRow(AdaptorInfo &record, const MIB_IFROW &row, const MIB_IPADDRROW &address, bool full, DWORD bestIndex)
{
    record.IfIndex = static_cast<std::int32_t>(row.dwIndex);
    if (full) {
        record.IPAddress = FormatIPAddress(static_cast<std::int32_t>(address.dwAddr));
        if (record.IPAddress == QLatin1String("127.0.0.1"))
            record.IPAddress += QStringLiteral(" (localhost)");
        record.SubnetMask = FormatIPAddress(static_cast<std::int32_t>(address.dwMask));
        record.Broadcast = FormatIPAddress(static_cast<std::int32_t>(address.dwBCastAddr));
        record.Speed = static_cast<std::int32_t>(row.dwSpeed);
        record.AdaptorType = GetIfTypeText(static_cast<std::int32_t>(row.dwType)).leftJustified(15, u' ', true);
        record.InUnknownProtos = static_cast<std::int32_t>(row.dwInUnknownProtos);
        record.Description = fieldText(row.bDescr, sizeof row.bDescr);
        record.IfName = fieldText(row.wszName, sizeof row.wszName);
        record.IsBest = row.dwIndex == bestIndex;
    }
    // The unsigned counter goes through a signed cast and back: 3000000000 becomes -1294967296,
    // and UnsignedToDouble restores 3000000000.
    const double in = UnsignedToDouble(static_cast<std::int32_t>(row.dwInOctets));
    record.InOctets = in;
    // A LastIn of 0 marks the record's first sample, so the first delta is 0 rather than the whole
    // counter. A counter that really reads 0 is handled the same way.
    if (record.LastIn == 0)
        record.LastIn = in;
    record.InDelta = in - record.LastIn;
    record.LastIn = in;
    const double out = UnsignedToDouble(static_cast<std::int32_t>(row.dwOutOctets));
    record.OutOctets = out;
    if (record.LastOut == 0)
        record.LastOut = out;
    record.OutDelta = out - record.LastOut;
    record.LastOut = out;
    record.OperStatus = GetOperStatusText(static_cast<std::int32_t>(row.dwOperStatus)).leftJustified(20, u' ', true);
    record.InErrors = static_cast<std::int32_t>(row.dwInErrors);
    record.OutErrors = static_cast<std::int32_t>(row.dwOutErrors);
}

} // namespace

void AdaptorTable::UpdateAdaptors(bool Full)
{
    // ifTableAsked lets the handler know whether ifTableResult came from GetIfTable, so "not
    // supported" is reported only once the interface table has been asked.
    bool ifTableAsked = false;
    DWORD ifTableResult = NO_ERROR;
    std::vector<unsigned char> table;
    DWORD bestIndex = 0;
    try {
        if (Full)
            readAddressTable(*this);

        ULONG size = 0;
        ifTableResult = GetIfTable(nullptr, &size, 0);
        ifTableAsked = true;
        // When the size probe fails with an invalid parameter, a second probe with a scratch
        // buffer of at least 4 bytes gets the size. This is skipped if the first probe reported
        // UnsupportedProbeSize.
        if (ifTableResult == static_cast<DWORD>(ERROR_INVALID_PARAMETER) && size != UnsupportedProbeSize) {
            std::vector<unsigned char> scratch(std::max<ULONG>(size, 4));
            ifTableResult = GetIfTable(reinterpret_cast<MIB_IFTABLE *>(scratch.data()), &size, 0);
        }
        if (static_cast<std::int32_t>(size) <= 0)
            throw subscriptOutOfRange();
        // The buffer is zero-filled, so a read that fills nothing leaves a count of 0 and no rows
        // are walked.
        table.assign(size, 0);
        if (Full)
            GetBestInterface(inet_addr(BestRouteProbeAddress), &bestIndex);
        ifTableResult = GetIfTable(reinterpret_cast<MIB_IFTABLE *>(table.data()), &size, 1);
        const std::int32_t count = readInt32(table, 0);
        // This check is what guards the row walk below: a count of 3 needs at least 4 + 3 * 860 =
        // 2584 bytes.
        if (count < 0 || table.size() < 4 + IfRowSize * static_cast<std::size_t>(count))
            throw subscriptOutOfRange();
    } catch (const UpdateFailure &failure) {
        // On a tick, a failed update leaves every record as it was and says nothing.
        if (!Full)
            return;
        if (ifTableAsked && ifTableResult == ERROR_NOT_SUPPORTED) {
            vb::MsgBox(QStringLiteral("IP Helper is not supported by this system."), vb::vbOKOnly);
            return;
        }
        // The text reads, for example, "9 - (0 - 0) Subscript out of range" followed by a line
        // asking the user to contact the company.
        vb::MsgBox(QString::number(failure.number) + QStringLiteral(" - (") + u'0' + QStringLiteral(" - ") + u'0' +
                       QStringLiteral(") ") + failure.description + QStringLiteral("\r\n") +
                       QStringLiteral("Error - IP Statistic Update - Please contact ") + vb::App::CompanyName(),
                   vb::vbCritical, QStringLiteral("IP Statistic Update Error"));
        return;
    } catch (const std::bad_alloc &) {
        if (Full)
            vb::MsgBox(QStringLiteral("7 - (0 - 0) Out of memory\r\nError - IP Statistic Update - Please contact ") +
                           vb::App::CompanyName(),
                       vb::vbCritical, QStringLiteral("IP Statistic Update Error"));
        return;
    }

    // The count is read again outside the try block; the check above has already bounded it by the
    // buffer.
    const std::int32_t count = readInt32(table, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        MIB_IFROW row;
        // The row is copied into a local object so its fields are read aligned, whatever the row's
        // offset in the buffer.
        std::memcpy(&row, table.data() + 4 + IfRowSize * static_cast<std::size_t>(i), IfRowSize);
        if (row.dwIndex == 0)
            continue;
        const MIB_IPADDRROW *address = addressOf(*this, row.dwIndex);
        if (!address)
            continue;
        applyRow(recordFor(Adaptors, row.dwIndex), row, *address, Full, bestIndex);
    }
    // Records are never removed, so AdaptorCount keeps its last value when no record exists yet
    // and otherwise tracks the deque's size.
    if (!Adaptors.empty())
        AdaptorCount = static_cast<std::int16_t>(Adaptors.size());
}

double UnsignedToDouble(std::int32_t value)
{
    // Adds 2^32 in two halves to map a negative value back to its unsigned one: -1 becomes
    // 4294967295.
    return value < 0 ? static_cast<double>(value) + 2147483648.0 + 2147483648.0 : static_cast<double>(value);
}

QString FormatIPAddress(std::int32_t address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString GetOperStatusText(std::int32_t status)
{
    // Codes not listed give an empty string, which applyRow pads to 20 spaces.
    switch (status) {
    case 0:
        return QStringLiteral("Not operational");
    case 1:
        return QStringLiteral("Unreachable");
    case 2:
        return QStringLiteral("Disconnected");
    case 3:
        return QStringLiteral("Connecting");
    case 4:
        return QStringLiteral("Connected");
    case 5:
        return QStringLiteral("Operational");
    default:
        return QString();
    }
}

QString GetIfTypeText(std::int32_t ifType)
{
    // Types not listed give an empty string, which applyRow pads to 15 spaces.
    switch (ifType) {
    case 1:
        return QStringLiteral("Other");
    case 6:
        return QStringLiteral("Ethernet");
    case 9:
        return QStringLiteral("Tokenring");
    case 15:
        return QStringLiteral("FDDI");
    case 23:
        return QStringLiteral("PPP");
    case 24:
        return QStringLiteral("Loopback");
    case 28:
        return QStringLiteral("Slip");
    default:
        return QString();
    }
}

} // namespace zAdaptors
