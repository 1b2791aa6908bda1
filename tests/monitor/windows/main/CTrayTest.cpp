/*
 * Tests CTray against a NotifyAreaStandIn installed as the NotifyArea instance, covering how a
 * tray icon is added, updated, clicked and removed. Each test gets a fresh area, a PictureBox
 * owner painted red inside a plain QWidget, and a CTray whose six mouse signals append their own
 * names to `raised`, so event sequences compare as string lists. area->find(owner, 1) looks up an
 * icon by owner and identifier 1, and area->click delivers a message to that icon. TearDown
 * destroys the tray before clearing the instance, so whatever the destructor does to its icon
 * still reaches the area.
 */
#include "monitor/windows/main/CTray.h"
#include "monitor/windows/main/PictureBox.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"

#include <QPixmap>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a 16x16 icon of one solid colour, so colorOf can tell icons apart from a single pixel.
QIcon filled(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Samples only the top-left pixel; for the solid icons made by filled, that pixel gives the colour
// of the whole icon.
QColor colorOf(const QIcon &icon) { return icon.pixmap(16, 16).toImage().pixelColor(0, 0); }

class CTrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any ShowIcon, so every add, change and delete in a test is recorded by
        // this area.
        NotifyArea::setInstance(area);
        picNotify1->setPicture(filled(Qt::red));
        // names and signals are parallel arrays: names[i] is the text recorded when signals[i] is
        // raised.
        const char *names[] = {"RButtonDown", "RButtonUp", "RButtonDblClick",
                               "LButtonDown", "LButtonUp", "LButtonDblClick"};
        void (CTray::*signals[])() = {&CTray::RButtonDown, &CTray::RButtonUp, &CTray::RButtonDblClick,
                                      &CTray::LButtonDown, &CTray::LButtonUp, &CTray::LButtonDblClick};
        for (int i = 0; i < 6; ++i) {
            const QString name = names[i];
            // name is captured by value because the loop variable dies each round; tray.get() as
            // context drops the connection when the tray is destroyed.
            QObject::connect(tray.get(), signals[i], tray.get(), [this, name] { raised << name; });
        }
    }
    void TearDown() override
    {
        // Destroyed while the area is still installed, so the icon removal done on destruction has
        // an area to act on.
        tray.reset();
        NotifyArea::setInstance(nullptr);
    }

    // Identifier 1 is the one every CTray uses here; the result is null when this tray has no icon
    // shown.
    const NotifyArea::Icon *shown() const { return area->find(picNotify1, 1); }

    std::shared_ptr<NotifyAreaStandIn> area = std::make_shared<NotifyAreaStandIn>();
    QWidget frmMain;
    // Owned and deleted by frmMain through Qt parenting; declared after frmMain so the parent
    // exists when it is built.
    PictureBox *picNotify1 = new PictureBox(&frmMain);
    // Declared after area, frmMain and picNotify1, so it is destroyed before them even when
    // TearDown does not reset it.
    std::unique_ptr<CTray> tray = std::make_unique<CTray>();
    QStringList raised;
};

TEST_F(CTrayTest, ShowIconWithoutOwnerFails)
{
    // setPicBox was never called, so there is no owner to add an icon for and the area stays
    // empty.
    EXPECT_FALSE(tray->ShowIcon());
    EXPECT_TRUE(area->icons().isEmpty());
}

TEST_F(CTrayTest, TipIsCutAt63CharactersAndPaddedTo64)
{
    const QString seventy = QString("0123456789").repeated(7);
    // TipText is a fixed 64-character field: the tip cut to 63 characters, a NUL, then spaces. The
    // 17-character tip gets a NUL and 46 spaces (17 + 1 + 46 = 64); tips of 63, 64 and 70
    // characters all give the first 63 plus the NUL.
    const struct {
        QString tip;
        QString field;
    } cases[] = {
        {"", QString(QChar(0)) + QString(63, ' ')},
        {"Vantrel - Kelmora", "Vantrel - Kelmora" + QString(QChar(0)) + QString(46, ' ')},
        {seventy.left(63), seventy.left(63) + QChar(0)},
        {seventy.left(64), seventy.left(63) + QChar(0)},
        {seventy, seventy.left(63) + QChar(0)},
    };
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    for (const auto &c : cases) {
        tray->setTipText(c.tip);
        EXPECT_EQ(tray->TipText(), c.field) << c.tip.toStdString();
        // The area receives only the text before the NUL, so the padding never shows as tooltip
        // text.
        EXPECT_EQ(shown()->tip, c.field.left(c.field.indexOf(QChar(0)))) << c.tip.toStdString();
    }
}

TEST_F(CTrayTest, TipAndPictureSetBeforeShowGoWithTheAdd)
{
    tray->setTipText("Download = 12 Kbps");
    tray->setPicBox(picNotify1);
    // Tip and picture set before ShowIcon add nothing yet; they travel with the add itself.
    EXPECT_TRUE(area->icons().isEmpty());

    ASSERT_TRUE(tray->ShowIcon());
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->tip, "Download = 12 Kbps");
    EXPECT_EQ(colorOf(shown()->icon), QColor(Qt::red));
    // A second ShowIcon while the icon is already shown returns false.
    EXPECT_FALSE(tray->ShowIcon()); // already shown
}

TEST_F(CTrayTest, PictureChangeUpdatesTheIconAtOnceOrOnlyTheRecord)
{
    tray->setPicBox(picNotify1);
    // A picture change before the icon is shown reaches no area, but ShowIcon picks up the current
    // picture.
    picNotify1->setPicture(filled(Qt::green));
    EXPECT_TRUE(area->icons().isEmpty());
    ASSERT_TRUE(tray->ShowIcon());
    EXPECT_EQ(colorOf(shown()->icon), QColor(Qt::green));

    // Once the icon is shown, a picture change reaches the area immediately.
    picNotify1->setPicture(filled(Qt::blue));
    EXPECT_EQ(colorOf(shown()->icon), QColor(Qt::blue));
}

TEST_F(CTrayTest, OwnerWithoutPictureGivesAnEmptyIcon)
{
    PictureBox empty;
    tray->setPicBox(&empty);
    ASSERT_TRUE(tray->ShowIcon());
    // An owner with no picture still gets an icon, with a null QIcon.
    EXPECT_TRUE(area->find(&empty, 1)->icon.isNull());
}

TEST_F(CTrayTest, MouseMessagesRaiseTheirEvents)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    // Only 513 to 518 map to events, one each; 512, 519 and 0 raise nothing. busy() must be false
    // after every message, whether or not a handler ran.
    const struct {
        std::uint32_t message;
        QStringList events;
    } cases[] = {
        {512, {}},
        {513, {"LButtonDown"}},
        {514, {"LButtonUp"}},
        {515, {"LButtonDblClick"}},
        {516, {"RButtonDown"}},
        {517, {"RButtonUp"}},
        {518, {"RButtonDblClick"}},
        {519, {}},
        {0, {}},
    };
    for (const auto &c : cases) {
        raised.clear();
        area->click(picNotify1, 1, c.message);
        EXPECT_EQ(raised, c.events) << c.message;
        EXPECT_FALSE(tray->busy());
    }
    // Over the whole table exactly one window was brought forward.
    EXPECT_TRUE(area->foregroundWindows().size() == 1);
}

TEST_F(CTrayTest, RightClickBringsTheOwnersWindowForwardBeforeRButtonUp)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    QList<QWidget *> foregroundAtDown, foregroundAtUp;
    QObject::connect(tray.get(), &CTray::RButtonDown, [&] { foregroundAtDown = area->foregroundWindows(); });
    QObject::connect(tray.get(), &CTray::RButtonUp, [&] { foregroundAtUp = area->foregroundWindows(); });

    // foregroundAtDown stays empty and foregroundAtUp holds frmMain, so the owner's window is
    // brought forward after RButtonDown is handled and before RButtonUp is raised.
    area->click(picNotify1, 1, WM_RBUTTONDOWN);
    area->click(picNotify1, 1, WM_RBUTTONUP);

    EXPECT_EQ(raised, (QStringList{"RButtonDown", "RButtonUp"}));
    EXPECT_TRUE(foregroundAtDown.isEmpty());
    EXPECT_EQ(foregroundAtUp, QList<QWidget *>{&frmMain});
}

TEST_F(CTrayTest, NotificationsDuringAHandlerAreDropped)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    bool busyInside = false;
    // Clicks sent from inside a handler arrive while busy() is true and are dropped, not queued;
    // raised ends up holding only the outer RButtonUp.
    QObject::connect(tray.get(), &CTray::RButtonUp, [&] {
        busyInside = tray->busy();
        area->click(picNotify1, 1, WM_LBUTTONDOWN);
        area->click(picNotify1, 1, WM_RBUTTONUP);
    });

    area->click(picNotify1, 1, WM_RBUTTONUP);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(raised, QStringList{"RButtonUp"});
    EXPECT_FALSE(tray->busy());

    // Once the handler has returned, clicks go through again.
    area->click(picNotify1, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(raised, (QStringList{"RButtonUp", "LButtonDown"}));
}

TEST_F(CTrayTest, OwnerDoubleClickRaisesLButtonDblClick)
{
    tray->setPicBox(picNotify1);
    // A double click on the owner picture box maps to LButtonDblClick, even without ShowIcon.
    Q_EMIT picNotify1->DblClick();
    EXPECT_EQ(raised, QStringList{"LButtonDblClick"});
}

TEST_F(CTrayTest, ReleasingTheObjectRemovesItsIcon)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    tray.reset();
    EXPECT_TRUE(area->icons().isEmpty());
    // With its only tray gone, NotifyArea reports that no icon is shown.
    EXPECT_FALSE(NotifyArea::anyIconShown());
}

TEST_F(CTrayTest, AHandlerMayReleaseTheObjectThatRaisedIt)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    // The handler destroys the tray during dispatch; the click must return cleanly, and the icon
    // is still removed from the area.
    QObject::connect(tray.get(), &CTray::LButtonUp, [&] { tray.reset(); });
    area->click(picNotify1, 1, WM_LBUTTONUP);
    EXPECT_EQ(tray, nullptr);
    EXPECT_TRUE(area->icons().isEmpty());
}

TEST_F(CTrayTest, DeleteAndShowAgain)
{
    tray->setPicBox(picNotify1);
    ASSERT_TRUE(tray->ShowIcon());
    // DeleteIcon removes the icon but keeps the tray usable: a tip set while hidden is carried by
    // the next ShowIcon.
    tray->DeleteIcon();
    EXPECT_TRUE(area->icons().isEmpty());
    tray->setTipText("kept");
    EXPECT_TRUE(tray->ShowIcon());
    EXPECT_EQ(shown()->tip, "kept");
}

TEST_F(CTrayTest, FourIconsShareIdentifierOneAcrossOwners)
{
    // Both trays use identifier 1, but icons are keyed by owner as well, so two icons coexist and
    // a click on picNotify2 reaches only tray2.
    PictureBox picNotify2(&frmMain);
    CTray tray2;
    tray->setPicBox(picNotify1);
    tray2.setPicBox(&picNotify2);
    EXPECT_TRUE(tray->ShowIcon());
    EXPECT_TRUE(tray2.ShowIcon());
    EXPECT_EQ(area->icons().size(), 2);

    QStringList second;
    QObject::connect(&tray2, &CTray::LButtonDown, [&] { second << "LButtonDown"; });
    area->click(&picNotify2, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(second, QStringList{"LButtonDown"});
}

TEST(CTrayWithoutTray, ShowIconFailsAndTheRestStillWorks)
{
    // With no NotifyArea instance, ShowIcon fails, while the setters, picture changes and
    // DeleteIcon still run and the tip text is kept.
    NotifyArea::setInstance(nullptr);
    PictureBox picNotify1;
    CTray tray;
    tray.setPicBox(&picNotify1);
    tray.setTipText("Vantrel - Kelmora");
    EXPECT_FALSE(tray.ShowIcon());
    picNotify1.setPicture(filled(Qt::red));
    tray.DeleteIcon();
    EXPECT_TRUE(tray.TipText().startsWith("Vantrel - Kelmora"));
    EXPECT_FALSE(NotifyArea::anyIconShown());
}

} // namespace
