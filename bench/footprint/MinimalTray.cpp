// The yardstick for the monitor's footprint: the smallest useful Qt tray
// tool doing the same reads. Every 2 s it reads /proc/net/dev, shows the
// received and sent totals' rates in a label and shows a tray icon of two
// bars, set again at every tick as the monitor sets its own. Each picture of
// the bars is drawn once and its icon kept: a new icon every tick would have
// each one's scaled copies added to Qt's picture cache, so that the tool
// would grow run after run until that cache is full (10 MiB), and a
// comparison with it would loosen the longer it ran. Setting the icon only
// when its picture changed would take the tray's repaint out of most ticks,
// a cost the monitor bears at each one.
// Usage: bench_minimal_tray [INTERFACE]: counts only that interface (the one
// the monitor watches, so that both show the same traffic); without it,
// every interface but the loopback.
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>

namespace {
struct Totals {
    std::uint64_t in = 0, out = 0;
};

Totals readTotals(const QByteArray &only)
{
    Totals t;
    QFile f(QStringLiteral("/proc/net/dev"));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QList<QByteArray> fields = lines[i].mid(colon + 1).simplified().split(' ');
        const QByteArray name = lines[i].left(colon).trimmed();
        if (fields.size() > 8 && (only.isEmpty() ? name != "lo" : name == only)) {
            t.in += fields[0].toULongLong();
            t.out += fields[8].toULongLong();
        }
    }
    return t;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QLabel label;
    label.setMinimumWidth(240);
    label.show();
    QSystemTrayIcon tray;
    // At most 17 x 17 pictures: each bar's height in pixels, 0 to 16.
    QHash<int, QIcon> icons;
    const auto iconOf = [&icons](int downHeight, int upHeight) {
        const int key = downHeight * 17 + upHeight;
        auto it = icons.constFind(key);
        if (it != icons.constEnd())
            return *it;
        QPixmap icon(16, 16);
        icon.fill(Qt::black);
        QPainter p(&icon);
        p.fillRect(2, 16 - downHeight, 5, 16, Qt::green);
        p.fillRect(9, 16 - upHeight, 5, 16, Qt::red);
        p.end();
        return *icons.insert(key, QIcon(icon));
    };
    Totals last = readTotals(only);
    auto update = [&] {
        const Totals now = readTotals(only);
        const double down = (now.in - last.in) / 1024.0 / 2.0;
        const double up = (now.out - last.out) / 1024.0 / 2.0;
        last = now;
        label.setText(QStringLiteral("Down %1 KB/s  Up %2 KB/s").arg(down, 0, 'f', 1).arg(up, 0, 'f', 1));
        const QIcon icon = iconOf(std::min(16, int(down / 64)), std::min(16, int(up / 64)));
        tray.setIcon(icon);
        tray.setToolTip(label.text());
    };
    update();
    tray.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, update);
    timer.start(2000);
    return app.exec();
}
