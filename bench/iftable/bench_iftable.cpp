// The interface table's share of a sampling tick: reading the host's table
// through netlink, and the quick update over a table of the test's own.
#include "monitor/core/zAdaptors.h"
#include "platform/iphlp/StandInInterfaceSource.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>
#include <vector>

static void BM_GetIfTableHost(benchmark::State &state)
{
    // With no source installed, GetIfTable reads the host's own table, so this loop measures the
    // real read.
    iphlp::InterfaceSource::setInstance(nullptr);
    std::vector<unsigned char> buffer;
    for (auto _ : state) {
        // The first call, with no buffer and a size of 0, only reports the size needed; the second
        // fills a buffer of exactly that size. Both calls and the buffer's refill are inside the
        // timed loop, so each iteration costs a full two-step read.
        ULONG size = 0;
        GetIfTable(nullptr, &size, 0);
        buffer.assign(size, 0);
        benchmark::DoNotOptimize(GetIfTable(reinterpret_cast<MIB_IFTABLE *>(buffer.data()), &size, 1));
    }
}
BENCHMARK(BM_GetIfTableHost);

static void BM_QuickUpdate(benchmark::State &state)
{
    auto source = std::make_shared<iphlp::StandInInterfaceSource>();
    const auto interfaces = static_cast<DWORD>(state.range(0));
    for (DWORD i = 1; i <= interfaces; ++i) {
        source->interfaceRows.push_back(
            iphlp::StandInInterfaceSource::makeInterface(i, IF_TYPE_ETHERNET_CSMACD, "eth", i * 1000, i * 2000));
        source->addressRows.push_back(
            iphlp::StandInInterfaceSource::makeAddress(i, QStringLiteral("10.0.0.%1").arg(i).toLatin1().constData()));
    }
    iphlp::InterfaceSource::setInstance(source);
    zAdaptors::AdaptorTable table;
    // A full update is run once before timing, so the loop measures only the quick path (false).
    table.UpdateAdaptors(true);
    for (auto _ : state) {
        // Each row gains 1500 octets per iteration, so every quick update sees traffic to account
        // for.
        for (MIB_IFROW &row : source->interfaceRows)
            row.dwInOctets += 1500;
        table.UpdateAdaptors(false);
        benchmark::DoNotOptimize(table.Adaptors.front().InDelta);
    }
    // Clears the source so that benchmarks run later do not read this table.
    iphlp::InterfaceSource::setInstance(nullptr);
}
BENCHMARK(BM_QuickUpdate)->Arg(2)->Arg(16);
