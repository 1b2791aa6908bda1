/*
 * Checks that Shell_NotifyIconA commands reach the installed NotifyArea and are kept there as
 * icons, each known by its owner widget and its identifier. The checks also cover how clicks on an
 * icon come back to its owner as NotifyIconMessage events, and what happens when the owner or the
 * area goes away. Most tests install a NotifyAreaStandIn, whose icons can be read and clicked
 * directly. The last ones exercise NotifyAreaSystemTray, which has no desktop tray in the
 * offscreen session.
 */
#include "platform/shell/NotifyIcon.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "platform/shell/NotifyAreaSystemTray.h"
#include "platform/shell/NotifyIconMessage.h"

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One callback as the owner saw it; the defaulted == lets whole vectors of them be compared.
struct Received {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
    bool operator==(const Received &) const = default;
};

// An owner window that keeps the shell's messages it receives.
class Owner final : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<Received> received;

protected:
    // Takes only events of NotifyIconMessage's own event type and reports them handled, so they
    // never reach QWidget::event; every other event goes on as usual.
    bool event(QEvent *event) override
    {
        if (event->type() == NotifyIconMessage::eventType()) {
            const auto *m = static_cast<NotifyIconMessage *>(event);
            received.push_back({m->message(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(event);
    }
};

QIcon redIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Builds an add record that asks for a callback message, an icon and a tip, with WM_MOUSEMOVE as
// the callback. The tip is copied only up to one byte short of the field.
NOTIFYICONDATA record(QWidget *owner, std::uint32_t uID = 1, const char *tip = "Tip")
{
    NOTIFYICONDATA data;
    data.cbSize = NOTIFYICONDATA_SIZE;
    data.hWnd = owner;
    data.uID = uID;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_MOUSEMOVE;
    data.hIcon = redIcon();
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return data;
}

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override { NotifyArea::setInstance(area); }
    void TearDown() override { NotifyArea::setInstance(nullptr); }

    std::shared_ptr<NotifyAreaStandIn> area = std::make_shared<NotifyAreaStandIn>();
    Owner owner;
};

TEST(NotifyIconWithoutTray, EveryCommandIsRefusedAndNothingShows)
{
    // The offscreen session has no system tray, as a headless desktop has none.
    NotifyArea::setInstance(nullptr);
    // With no instance installed, this test depends on there being no system tray at all.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Owner owner;
    NOTIFYICONDATA data = record(&owner);

    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(NotifyArea::anyIconShown());
    // Fails because the owner window was never shown.
    EXPECT_FALSE(SetForegroundWindow(&owner)); // hidden
}

TEST_F(NotifyIconTest, AddRefusedWhenTheAreaIsMissing)
{
    area->setAvailable(false);
    NOTIFYICONDATA data = record(&owner);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_TRUE(area->icons().isEmpty());

    area->setAvailable(true);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
}

TEST_F(NotifyIconTest, IconsAreKnownByOwnerAndIdentifier)
{
    Owner other;
    NOTIFYICONDATA first = record(&owner, 1, "first");
    NOTIFYICONDATA again = record(&owner, 1, "again");
    NOTIFYICONDATA second = record(&owner, 2, "second");
    NOTIFYICONDATA elsewhere = record(&other, 1, "elsewhere");
    // A record with no owner window; the add below must refuse it.
    NOTIFYICONDATA noOwner = record(nullptr, 1);

    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &first));
    // The same owner and identifier a second time is refused, and the first record's tip stays.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &again));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &second));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &elsewhere));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &noOwner));
    // 7 is none of the commands NIM_ADD, NIM_MODIFY or NIM_DELETE.
    EXPECT_FALSE(Shell_NotifyIconA(7, &first));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));

    ASSERT_EQ(area->icons().size(), 3);
    EXPECT_EQ(area->find(&owner, 1)->tip, "first");
    EXPECT_EQ(area->find(&other, 1)->tip, "elsewhere");
}

TEST_F(NotifyIconTest, ModifyChangesOnlyTheFieldsFlagged)
{
    NOTIFYICONDATA data = record(&owner, 1, "before");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));

    std::strcpy(data.szTip, "after");
    data.hIcon = QIcon();
    // Only NIF_TIP is set, so the null hIcon must not replace the stored icon.
    data.uFlags = NIF_TIP;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_EQ(area->find(&owner, 1)->tip, "after");
    EXPECT_FALSE(area->find(&owner, 1)->icon.isNull());

    // Now the null icon is flagged, so it is stored.
    data.uFlags = NIF_ICON;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_TRUE(area->find(&owner, 1)->icon.isNull());
}

TEST_F(NotifyIconTest, TipEndsAtItsNulAndReadsTheWholeFieldWithoutOne)
{
    NOTIFYICONDATA data = record(&owner);
    std::memset(data.szTip, ' ', sizeof data.szTip);
    // The tip ends at the NUL; the spaces after it are not read.
    std::memcpy(data.szTip, "Vantrel\0", 8);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(area->find(&owner, 1)->tip, "Vantrel");

    // With no NUL at all, the whole 64-character field becomes the tip.
    std::memset(data.szTip, 'x', sizeof data.szTip);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_EQ(area->find(&owner, 1)->tip, QString(64, 'x'));
}

TEST_F(NotifyIconTest, DeleteRemovesOnceAndModifyThenFails)
{
    NOTIFYICONDATA data = record(&owner);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_TRUE(NotifyArea::anyIconShown());

    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_TRUE(area->icons().isEmpty());
    EXPECT_FALSE(NotifyArea::anyIconShown());

    // A deleted icon can be added again under the same key.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
}

TEST_F(NotifyIconTest, ClicksReachTheOwnerAsItsCallbackMessage)
{
    NOTIFYICONDATA data = record(&owner, 3);
    data.uCallbackMessage = 0x8001;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));

    // Every mouse message from WM_LBUTTONDOWN through WM_RBUTTONDBLCLK must arrive as {callback
    // message, icon identifier, mouse message}. For example, identifier 3 and WM_LBUTTONDOWN give
    // {0x8001, 3, WM_LBUTTONDOWN}.
    for (std::uint32_t mouse = WM_LBUTTONDOWN; mouse <= WM_RBUTTONDBLCLK; ++mouse)
        EXPECT_TRUE(area->click(&owner, 3, mouse));
    // Identifier 1 was never added for this owner, so the click finds no icon.
    EXPECT_FALSE(area->click(&owner, 1, WM_LBUTTONDOWN));

    std::vector<Received> expected;
    for (std::uint32_t mouse = WM_LBUTTONDOWN; mouse <= WM_RBUTTONDBLCLK; ++mouse)
        expected.push_back({0x8001, 3, mouse});
    EXPECT_EQ(owner.received, expected);
}

TEST_F(NotifyIconTest, AnIconWithoutCallbackMessageSendsNothing)
{
    NOTIFYICONDATA data = record(&owner);
    // NIF_MESSAGE is left out, so the icon has no callback message to send.
    data.uFlags = NIF_ICON | NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    area->click(&owner, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(owner.received.empty());
}

TEST_F(NotifyIconTest, AnOwnersHandlerMayDeleteTheIconItWasCalledFor)
{
    class Deleting final : public QWidget {
    public:
        NOTIFYICONDATA data;
        bool deleted = false;

    protected:
        bool event(QEvent *event) override
        {
            if (event->type() == NotifyIconMessage::eventType()) {
                deleted = Shell_NotifyIconA(NIM_DELETE, &data);
                return true;
            }
            return QWidget::event(event);
        }
    } deleting;
    deleting.data = record(&deleting);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &deleting.data));

    // The delete runs inside the click's own delivery; the area must survive losing the icon it is
    // delivering for.
    area->click(&deleting, 1, WM_RBUTTONUP);
    EXPECT_TRUE(deleting.deleted);
    EXPECT_TRUE(area->icons().isEmpty());
}

TEST_F(NotifyIconTest, AnIconGoesWithItsOwner)
{
    auto doomed = std::make_unique<Owner>();
    NOTIFYICONDATA data = record(doomed.get());
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    // Destroying the owner alone must take its icon out of the area.
    doomed.reset();

    EXPECT_TRUE(area->icons().isEmpty());
    EXPECT_FALSE(NotifyArea::anyIconShown());
}

TEST_F(NotifyIconTest, NoIconCountsAsShownWhileTheAreaIsGone)
{
    NOTIFYICONDATA data = record(&owner);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    // The icon is kept while the area is unavailable and counts as shown again once the area comes
    // back.
    area->setAvailable(false);
    EXPECT_FALSE(NotifyArea::anyIconShown());
    area->setAvailable(true);
    EXPECT_TRUE(NotifyArea::anyIconShown());
}

TEST_F(NotifyIconTest, ChangingTheAreaRemovesTheIconsFromTheOldOne)
{
    NOTIFYICONDATA data = record(&owner);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    auto next = std::make_shared<NotifyAreaStandIn>();
    // Installing another area empties the old one, and later commands go to the new one.
    NotifyArea::setInstance(next);

    EXPECT_TRUE(area->icons().isEmpty());
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(next->icons().size(), 1);
}

TEST_F(NotifyIconTest, ForegroundGoesToTheOwnersTopLevelWindow)
{
    QWidget top;
    auto *child = new QWidget(&top);
    // The child's top-level window is the one raised; the null call records nothing.
    EXPECT_TRUE(SetForegroundWindow(child));
    EXPECT_FALSE(SetForegroundWindow(nullptr));
    EXPECT_EQ(area->foregroundWindows(), QList<QWidget *>{&top});
}

TEST(NotifyAreaSystemTrayTest, ClicksBecomeTheShellsMouseMessages)
{
    using Reason = QSystemTrayIcon::ActivationReason;
    const struct {
        Reason reason;
        std::vector<std::uint32_t> messages;
    } cases[] = {
        {QSystemTrayIcon::Trigger, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {QSystemTrayIcon::DoubleClick, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {QSystemTrayIcon::Context, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {QSystemTrayIcon::MiddleClick, {}},
        {QSystemTrayIcon::Unknown, {}},
    };
    // Single clicks, double clicks and context clicks become a down/up pair of mouse messages. A
    // double click sends WM_LBUTTONDBLCLK in place of the down message, and middle or unknown
    // activations send none.
    for (const auto &c : cases)
        EXPECT_EQ(NotifyAreaSystemTray::mouseMessagesFor(c.reason), c.messages) << c.reason;
}

} // namespace

namespace {

TEST(NotifyAreaSystemTrayTest, IconsWithoutADesktopTrayNeverCountAsShown)
{
    NotifyAreaSystemTray tray;
    Owner owner;
    ASSERT_FALSE(tray.isAvailable());
    // Without a tray, show, update and a repeated remove must each return quietly, and the icon
    // never counts as shown.
    tray.show(1, NotifyArea::Icon{&owner, 1, QIcon(), "tip"});
    tray.update(1, NotifyArea::Icon{&owner, 1, redIcon(), "other"});
    EXPECT_FALSE(tray.isShown(1));
    tray.remove(1);
    tray.remove(1);
    EXPECT_FALSE(tray.isShown(1));
}

} // namespace
