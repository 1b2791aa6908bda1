#pragma once

#include "common/FullRegistry.h"
#include "monitor/windows/options/ColorPicker.h"
#include "monitor/windows/options/ResolveSocket.h"
#include "monitor/windows/options/frmOptions.h"
#include "platform/registry/Registry.h"
#include "tests/monitor/windows/options/FakeOptionsHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Answers the colour dialog from a script and remembers the colours it was opened with.
class ScriptedColors final : public ColorPicker {
public:
    std::optional<std::int32_t> pick(std::int32_t colour, QWidget *) override
    {
        openedWith.append(colour);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QList<std::optional<std::int32_t>> answers;
    QList<std::int32_t> openedWith;
};

// The settings in force as the loader leaves them with an empty settings key
// (two interfaces known), but for a ping host on this machine.
inline void loadDefaults(Module1::Globals &m)
{
    Module1::ReadSettings(m, 2);
    m.PingHost = "127.0.0.1";
}

inline AdaptorInfo adaptor(const QString &description, const QString &type, std::int32_t speed)
{
    AdaptorInfo a;
    a.Description = description;
    a.AdaptorType = type.leftJustified(15);
    a.Speed = speed;
    return a;
}

class OptionsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadDefaults(m);
        host.adaptors = {adaptor("Loopback", "Loopback", 10000000), adaptor("Ethernet", "Ethernet", 100000000)};
        previousColors = ColorPicker::setInstance(colors);
    }
    void TearDown() override
    {
        delete window.data();
        ColorPicker::setInstance(previousColors);
        ResolveSocket::setNameLookup({});
    }

    frmOptions &open()
    {
        window = new frmOptions(m, host);
        return *window;
    }

    static QString stored(const QString &name)
    {
        return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<missing>");
    }

    // The names of the settings key's values in the order the hive file keeps them.
    static QStringList storedNames()
    {
        QFile file(registry::hiveFile(HKEY_CURRENT_USER));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString section = "[" + SettingsKey().replace("\\", "\\\\") + "]";
        QStringList names;
        bool inside = false;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.startsWith('['))
                inside = line.startsWith(section, Qt::CaseInsensitive);
            else if (inside && line.startsWith('"'))
                names << line.mid(1, line.indexOf('"', 1) - 1);
        }
        return names;
    }

    // The spin button's arrows as a click on them moves it.
    static void up(QScrollBar *bar) { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }
    static void down(QScrollBar *bar) { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }

    Module1::Globals m;
    FakeOptionsHost host{m};
    std::shared_ptr<ScriptedColors> colors = std::make_shared<ScriptedColors>();
    std::shared_ptr<ColorPicker> previousColors;
    QPointer<frmOptions> window;
};
