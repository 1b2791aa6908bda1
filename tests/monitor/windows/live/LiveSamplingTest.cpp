// The whole road of a sample on the real host: bytes pushed through the
// loopback interface become the rates in the labels and in the history.
#include "common/FullRegistry.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "monitor/core/zAdaptors.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Convert.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends `bytes` over a TCP connection on 127.0.0.1 and waits until the peer has read them all.
void pushThroughLoopback(std::size_t bytes)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address));
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    ::listen(server, 1);
    std::thread reader([server, bytes] {
        const int peer = ::accept(server, nullptr, nullptr);
        std::vector<char> buffer(1 << 16);
        std::size_t seen = 0;
        while (seen < bytes) {
            const ssize_t n = ::read(peer, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            seen += std::size_t(n);
        }
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address));
    std::vector<char> chunk(1 << 16, 'x');
    std::size_t sent = 0;
    while (sent < bytes) {
        const ssize_t n = ::write(client, chunk.data(), std::min(chunk.size(), bytes - sent));
        ASSERT_GT(n, 0);
        sent += std::size_t(n);
    }
    ::shutdown(client, SHUT_WR);
    reader.join();
    ::close(client);
    ::close(server);
}

// The loopback's received and sent byte totals, as the kernel counts them.
struct Totals {
    double received = 0;
    double sent = 0;
};

Totals loopbackTotals()
{
    QFile table(QStringLiteral("/proc/net/dev"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : table.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "lo")
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (fields.size() > 8)
            return {fields[0].toDouble(), fields[8].toDouble()};
    }
    return {};
}

class LiveSampling : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { form.reset(); }
    Module1::Globals m;
    std::unique_ptr<frmMain> form;
};

} // namespace

TEST_P(LiveSampling, LoopbackTransferShowsInTheLabelsAndTheHistory)
{
    const bool bytesMode = GetParam();
    const QString key = SettingsKey();
    WriteRegistry(HKEY_CURRENT_USER, key, "DisplayBytes", vb::BoolText(bytesMode));
    WriteRegistry(HKEY_CURRENT_USER, key, "UseCSV", "1");
    WriteRegistry(HKEY_CURRENT_USER, key, "UpdateSamples", "2");
    form = std::make_unique<frmMain>(m);
    m.SaveArray.redim(4, 2, false);
    m.SaveDateArray.assign(2, {});
    m.SavePerSecondArray.assign(2, 0);
    form->sampler().adaptors().UpdateAdaptors(true);
    const auto &Adaptors = form->sampler().adaptors().Adaptors;
    int loopback = -1;
    for (int i = 0; i < int(Adaptors.size()); ++i)
        if (Adaptors[std::size_t(i)].IfName == "lo" || Adaptors[std::size_t(i)].Description == "lo")
            loopback = i;
    ASSERT_GE(loopback, 0) << "no loopback interface in the table";
    WriteRegistry(HKEY_CURRENT_USER, key, "WatchingIP", vb::SignedText(loopback));
    form->createTray(1);
    LoadSettings(*form);
    ASSERT_EQ(loopback, m.WatchingIP);
    form->sampler().store().CleanDatabase();

    // Other programs (and tests running beside this one) may use the
    // loopback too: the counters are read around each sample, so that what
    // the monitor saw is known to lie between two bounds.
    const Totals beforeBaseline = loopbackTotals();
    form->Timer1_Timer(); // baseline
    const Totals afterBaseline = loopbackTotals();
    EXPECT_EQ(0, m.SaveArray.at(1, 1));
    constexpr std::size_t kBytes = 24 << 20;
    pushThroughLoopback(kBytes);
    const Totals beforeSample = loopbackTotals();
    form->Timer1_Timer();
    const Totals afterSample = loopbackTotals();

    const double factor = m.SavePerSecondArray[2];
    const double scale = factor * (bytesMode ? 1 : 8) / 1024.0;
    // Within these, and at least the bytes pushed. The text rounds to 0.1,
    // and the monitor's sampling factor is single precision.
    const auto expectWithin = [&](double value, double Totals::*counter, const std::string &what) {
        const double least = (beforeSample.*counter - afterBaseline.*counter) * scale;
        const double most = (afterSample.*counter - beforeBaseline.*counter) * scale;
        const double slack = 0.1 + most * 1e-5;
        EXPECT_GE(least, kBytes * scale) << what;
        EXPECT_GE(value, least - slack) << what;
        EXPECT_LE(value, most + slack) << what;
    };
    const QString download = form->findChild<QLabel *>("lblCurrentDnldValue")->text();
    const double shown = vb::Val(download);
    expectWithin(shown, &Totals::received, download.toStdString());
    EXPECT_TRUE(download.endsWith(bytesMode ? " KBps" : " Kbps"));
    // Everything crossing the loopback interface is both received and sent.
    expectWithin(vb::Val(form->findChild<QLabel *>("lblCurrentUpldValue")->text()), &Totals::sent, "upload");

    // The second sample filled the buffer: it is in the text store now.
    EXPECT_EQ(0, form->sampler().sampleCount());
    QFile file(winpath::toHost(HistoryStore::TextPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    const QList<QByteArray> fields = lines[2].trimmed().split(',');
    ASSERT_EQ(5, fields.size()) << lines[2].constData();
    EXPECT_NEAR(shown, fields[2].toDouble(), 1.0) << lines[1].constData() << " / " << lines[2].constData();
}

INSTANTIATE_TEST_SUITE_P(BitsAndBytes, LiveSampling, ::testing::Values(false, true));
