#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/VersionInfo.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <memory>

#include <gtest/gtest.h>

TEST(App, IdentityComesFromTheEmbeddedVersionInformation)
{
    EXPECT_EQ("Vantrel", vb::App::ProductName());
    EXPECT_EQ("Kelmora", vb::App::CompanyName());
    EXPECT_TRUE(vb::App::Path().startsWith("Z:\\"));
    const vb::VersionInfo fromFile = vb::VersionInfo::fromFile(QCoreApplication::applicationFilePath());
    EXPECT_EQ("Kelmora", fromFile.value("CompanyName"));
    EXPECT_EQ(vb::App::Major(), fromFile.number("Major"));
    const QString plain = testsupport::writeFile(testsupport::tempDir() + "/plain.bin", "no record here");
    EXPECT_TRUE(vb::VersionInfo::fromFile(plain).isEmpty());
}

TEST(MsgBox, GoesThroughTheServiceWithTheApplicationTitle)
{
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    EXPECT_EQ(vb::vbNo, vb::MsgBox("Sure?", vb::vbYesNo + vb::vbQuestion));
    EXPECT_EQ(vb::vbOK, vb::MsgBox("Done"));
    ASSERT_EQ(2, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Vantrel", testsupport::messageBoxes().shown()[0].title);
    EXPECT_EQ("Done", testsupport::messageBoxes().shown()[1].prompt);
}

// Without a window system to show a box in, the message goes to stderr and
// the answer is the one of a box closed unanswered: never Yes or Retry.
TEST(MsgBox, WithoutWindowsWritesToStderrAndAnswersAsDismissed)
{
    vb::MessageBoxService::setInstance(nullptr);
    const struct {
        int style;
        int answer;
    } cases[] = {{vb::vbOKOnly, vb::vbOK},           {vb::vbOKCancel, vb::vbCancel}, {vb::vbAbortRetryIgnore, vb::vbAbort},
                 {vb::vbYesNoCancel, vb::vbCancel}, {vb::vbYesNo, vb::vbNo},        {vb::vbRetryCancel, vb::vbCancel}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        const int answer = vb::MsgBox("Disk full", c.style + vb::vbCritical, "Store");
        EXPECT_EQ(c.answer, answer) << c.style;
        EXPECT_EQ("Store: Disk full\n", testing::internal::GetCapturedStderr());
    }
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
}

// A program installs its own real boxes; a test's reset brings those back,
// and installing none brings back the stderr ones.
TEST(MsgBox, InstalledRealServiceSurvivesResets)
{
    struct Uninstall {
        ~Uninstall() { vb::MessageBoxService::setReal(nullptr); }
    } uninstall;
    auto installed = std::make_shared<vb::ScriptedMessageBoxes>();
    installed->setNextAnswer(vb::vbIgnore);
    vb::MessageBoxService::setReal([installed] { return installed; });
    vb::resetServices();
    EXPECT_EQ(vb::vbIgnore, vb::MsgBox("Again?", vb::vbAbortRetryIgnore));
    EXPECT_EQ(1, installed->shown().size());

    vb::MessageBoxService::setReal(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vb::vbNo, vb::MsgBox("Again?", vb::vbYesNo));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(1, installed->shown().size());
}
