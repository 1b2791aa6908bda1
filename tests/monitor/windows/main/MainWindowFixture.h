#pragma once

#include "common/FullRegistry.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/LoadSettings.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/windows/main/MainWindowControls.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// The main window with its settings loaded, a stand-in notification area, a
// fake clock (each reading advances it by `processing` ms) and a fake network
// whose watched interface is row 0. Ticks are driven one at a time.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tray = std::make_shared<NotifyAreaStandIn>(true);
        NotifyArea::setInstance(tray);
        vb::setTickSource([this] {
            const std::uint32_t value = now;
            now += processing;
            return value;
        });
        store("WatchingIP", " 0");
    }
    void TearDown() override
    {
        form.reset();
        NotifyArea::setInstance(nullptr);
    }
    void store(const QString &name, const QString &value)
    {
        WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
    }
    void load()
    {
        form = std::make_unique<frmMain>(m);
        m.SaveArray.redim(4, 2, false);
        m.SaveDateArray.assign(2, {});
        m.SavePerSecondArray.assign(2, 0);
        form->sampler().adaptors().UpdateAdaptors(true);
        form->createTray(1);
        LoadSettings(*form);
    }
    // A control of the window by its name, and the text of a label.
    template <typename T = QWidget> T *child(const QString &name) const { return control<T>(*form, name); }
    template <typename T = QWidget> T *child(const char *name, int index) const
    {
        return control<T>(*form, name, index);
    }
    // One tick at the given clock time, with the interface's counters.
    void tickAt(std::uint32_t at, DWORD in, DWORD out)
    {
        network.setCounters(0, in, out);
        now = at;
        form->Timer1_Timer();
    }
    QString text(const QString &label) const { return child<QLabel>(label)->text(); }
    QString text(const char *label, int index) const { return child<QLabel>(label, index)->text(); }

    FakeNetwork network{2, 0};
    std::shared_ptr<NotifyAreaStandIn> tray;
    std::uint32_t now = 100000;
    std::uint32_t processing = 5;
    Module1::Globals m;
    std::unique_ptr<frmMain> form;
};
