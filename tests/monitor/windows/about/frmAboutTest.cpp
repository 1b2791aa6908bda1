/*
 * Drives frmAbout against a LocalHttpServer that answers the version check with the fixture's
 * reply and serves the installer bytes. The tests cover the window's labels, the AutoUpdate
 * setting behind Check1 and Label4, hiding versus unloading, and the offers that follow a reply of
 * the form name|x|version|major-flag|digest. They also cover the download, its SHA-256 check
 * through VerifiedInstaller, limits on the size and duration of the answer, and links placed at
 * file names. Message-box answers are queued in the order the boxes appear, and a
 * RecordingShellLauncher takes the place of the real launcher, so nothing is opened or started.
 * The last two tests start frmMain and check that start-up boxes and downloads do not stop its
 * sampling timer.
 */
#include "monitor/windows/about/frmAbout.h"
#include "common/FullRegistry.h"
#include "common/Maker.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/download/frmDownload.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/files/Paths.h"
#include "platform/inet/Inet.h"
#include "platform/inet/NetConnect.h"
#include "platform/inet/Winsock.h"
#include "platform/iphlp/IpHelper.h"
#include "platform/iphlp/StandInInterfaceSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Service.h"
#include "platform/runtime/widgets/MessageBoxes.h"
#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyAreaStandIn.h"
#include "platform/shell/ShellLauncherStandIn.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/windows/main/MainWindowControls.h"
#include "tests/support/FileModes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::modeOf;
using testsupport::UmaskScope;
using Request = LocalHttpServer::Request;

// Installer body served by the download handler; the replies publish its digest, so changing it
// changes every digest that is expected.
const QString kInstaller = "#!/bin/sh\necho new version\n";

QString digestOf(const QByteArray &bytes)
{
    // Lowercase hex SHA-256; one test sends it uppercased and still succeeds, so digest matching
    // ignores case.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// "<missing>" stands for an AutoUpdate value that was never written, which is what declined or
// untouched cases expect.
QString autoUpdate() { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), "AutoUpdate", "<missing>"); }

// Does to the about window what the monitor's exit does, once ready() holds.
std::unique_ptr<QTimer> exitWhen(const QPointer<frmAbout> &about, std::function<bool()> ready)
{
    // Polls every 10 ms until ready() holds. It then stops itself, closes any boxes, marks the
    // window with Tag "EXIT" so that Unload really destroys it instead of hiding it, and unloads
    // it. The caller keeps the returned timer alive for as long as the check runs.
    auto exit = std::make_unique<QTimer>();
    QTimer *timer = exit.get();
    QObject::connect(timer, &QTimer::timeout, [timer, about, ready = std::move(ready)] {
        if (!ready())
            return;
        timer->stop();
        vb::EndMessageBoxes();
        about->Tag = "EXIT";
        about->Unload();
    });
    // The timer only fires from an event loop, so the exit happens inside the modal loops that
    // CheckForUpdate runs.
    timer->start(10);
    return exit;
}

// Every check runs against the test's own server, as an online machine with
// an address of its own, and nothing is really opened or started.
class AboutTest : public ::testing::Test {
protected:
    // Points the version, download and home-page keys at the local server, reports the machine as
    // connected with an address other than loopback, since a loopback address counts as offline,
    // and installs the recording launcher.
    void SetUp() override
    {
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "VersionCheck", server.url("/version.asp"));
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "Download", server.url("/download.asp"));
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "HomePage", "http://127.0.0.1:9/home");
        inet::setConnectedStateSource([] { return true; });
        inet::setLocalAddressSource([] { return QStringLiteral("192.0.2.10"); });
        previousLauncher = ShellLauncher::setInstance(launcher);
        // The handlers read reply and installer when each request arrives, so a test changes the
        // answer by assigning reply and does not register the handler again.
        server.on("/version.asp",
                  [this](const Request &) { return LocalHttpServer::status(200, "OK", reply.toUtf8()); });
        server.on("/download.asp",
                  [this](const Request &request) { return LocalHttpServer::file(request, installer); });
    }

    void TearDown() override
    {
        // Restores the previous launcher and clears the connection sources so that later suites
        // see the usual behaviour.
        ShellLauncher::setInstance(previousLauncher);
        inet::setConnectedStateSource(nullptr);
        inet::setLocalAddressSource(nullptr);
    }

    QStringList titles() const
    {
        QStringList list;
        for (const auto &box : testsupport::messageBoxes().shown())
            list.append(box.title);
        return list;
    }

    // Counts requests by path, with no query string, so the version and download requests can be
    // told apart.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const Request &r : server.requests)
            n += r.path == path;
        return n;
    }

    // Offers version 2.5.0 with an installer whose last `slowBytes` bytes
    // (blanks) come one every 10 ms.
    void offerTrickledInstaller(qint64 slowBytes)
    {
        // Serves the installer and then slowBytes blanks, one every 10 ms; 2000 blanks keep the
        // transfer going for about 20 s.
        server.on("/download.asp", [this, slowBytes](const Request &) {
            LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", installer);
            response.padding = slowBytes;
            response.trickleMs = 10;
            return response;
        });
        // The digest covers the installer plus the blanks, because the padding is part of the body
        // that is saved and checked.
        reply = "Vantrel|x|2.5.0|False|" + digestOf(installer + QByteArray(slowBytes, ' '));
    }

    QString installerWindowsPath() const
    {
        // Windows-style name where the installer is saved; tests map it to the host file with
        // winpath::toHost.
        return vb::App::Path() + "\\KL " + vb::App::ProductName() + " Setup Ver 2.5.0.exe";
    }

    LocalHttpServer server;
    QString reply;
    QByteArray installer = kInstaller.toUtf8();
    std::shared_ptr<RecordingShellLauncher> launcher = std::make_shared<RecordingShellLauncher>();
    std::shared_ptr<ShellLauncher> previousLauncher;
};

TEST_F(AboutTest, TheWindowShowsTheProgramsIdentityAndTheSetting)
{
    // The home-page label shows the registry value that SetUp wrote, and the version label is
    // built from App's major, minor and revision numbers.
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), "About " + vb::App::ProductName());
    EXPECT_EQ(about.lblName->text(), vb::App::ProductName());
    EXPECT_EQ(about.lblVersion->text(),
              QString("Version %1.%2.%3").arg(vb::App::Major()).arg(vb::App::Minor()).arg(vb::App::Revision()));
    EXPECT_EQ(about.lblCompanName->text(), vb::App::CompanyName());
    EXPECT_EQ(about.lblCopyright->text(), vb::App::LegalCopyright());
    EXPECT_FALSE(about.Label2->text().isEmpty());
    EXPECT_EQ(about.Label3->text(), "http://127.0.0.1:9/home");
    EXPECT_EQ(about.Label4->text(), "Check for updates.");
    EXPECT_FALSE(about.imgLogo->pixmap().isNull());
}

TEST_F(AboutTest, CheckForUpdatesFollowsAndWritesAutoUpdate)
{
    struct Case {
        const char *stored;
        bool ticked;
    };
    // A missing value and "1" tick the box, while "0" and any other text such as "x" leave it
    // clear.
    for (const Case c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}, Case{"x", false}}) {
        if (c.stored)
            WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), "AutoUpdate", c.stored);
        frmAbout about;
        EXPECT_EQ(about.Check1->isChecked(), c.ticked) << (c.stored ? c.stored : "missing");
    }
    frmAbout about;
    // The last window came from "x", so it starts unticked and the click writes "1".
    about.Check1->click();
    EXPECT_EQ(autoUpdate(), "1");
    // The caption beside the box toggles it too.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Press and release on the caption toggle the box in the same way as clicking it, writing "0"
    // back.
    QCoreApplication::sendEvent(about.Label4, &press);
    QCoreApplication::sendEvent(about.Label4, &release);
    EXPECT_EQ(autoUpdate(), "0");
    EXPECT_FALSE(about.Check1->isChecked());
}

TEST_F(AboutTest, TheLinkOpensTheHomePage)
{
    frmAbout about;
    about.Label3_Click();
    ASSERT_EQ(launcher->requests.size(), 1);
    EXPECT_EQ(launcher->requests[0].url, QUrl("http://127.0.0.1:9/home"));
}

TEST_F(AboutTest, ClosingHidesTheWindowUnlessTheProgramIsExiting)
{
    // Allocated on the heap because an unload with Tag EXIT deletes the window later, which the
    // QPointer then reports.
    auto *about = new frmAbout;
    QPointer<frmAbout> guard(about);
    about->show();
    about->Check1->setChecked(false);
    // close() is refused and the window only hides, so the same object keeps its state when it is
    // shown again.
    EXPECT_FALSE(about->close());
    EXPECT_FALSE(about->isVisible());
    about->show();
    EXPECT_FALSE(about->Check1->isChecked()) << "the same window comes back";

    about->Tag = "EXIT";
    EXPECT_TRUE(about->Unload());
    // The deletion is deferred and happens only when posted DeferredDelete events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(AboutTest, OffersFollowTheAnswerTheSettingAndTheUsersReplies)
{
    struct Case {
        const char *name;
        QString reply;
        bool ticked;
        QList<int> answers;
        QStringList prompts; // the start of each box shown
        const char *autoUpdateAfter;
        bool homePageOpened;
    };
    const QString running = frmAbout::RunningVersion();
    // major is one major version ahead and normal is one minor version ahead of the running
    // program.
    const QString major = QString::number(vb::App::Major() + 1) + ".0.0";
    const QString normal = QString::number(vb::App::Major()) + "." + QString::number(vb::App::Minor() + 1) + ".0";
    const QString newer = "There is a newer version of " + vb::App::ProductName() + ". Would like";
    const QString majorText =
        "There is a newer version of " + vb::App::ProductName() + ". However this is a major verion upgrade.";
    const QString goOn = "Would you like to continue checking for newer versions?";
    // A reply with fewer than three fields, a version no higher than the running one, or a version
    // field with trailing text gets no offer. A major version without the True flag gets the
    // ordinary offer. With the flag, Yes opens the home page, while No asks whether to go on
    // checking, and a second No writes "0".
    const Case cases[] = {
        {"same version", "Vantrel|x|" + running + "|False", true, {}, {}, "<missing>", false},
        {"same version written longer", "Vantrel|x|" + running + ".0|False", true, {}, {}, "<missing>", false},
        {"older version", "Vantrel|x|1.0.0|False", true, {}, {}, "<missing>", false},
        {"two fields", "Vantrel|" + normal, true, {}, {}, "<missing>", false},
        {"empty answer", "", true, {}, {}, "<missing>", false},
        {"not a version", "Vantrel|x|" + normal + "\\..\\..\\evil|False", true, {}, {}, "<missing>", false},
        {"not ticked", "Vantrel|x|" + normal + "|False", false, {}, {}, "0", false},
        {"newer, declined", "Vantrel|x|" + normal + "|False", true, {vb::vbNo}, {newer}, "<missing>", false},
        {"major without the flag", "Vantrel|x|" + major + "|False", true, {vb::vbNo}, {newer}, "<missing>", false},
        {"major without field 3", "Vantrel|x|" + major, true, {vb::vbNo}, {newer}, "<missing>", false},
        {"major, instructions", "Vantrel|x|" + major + "|True", true, {vb::vbYes}, {majorText}, "<missing>", true},
        {"major, keep checking",
         "Vantrel|x|" + major + "|True",
         true,
         {vb::vbNo, vb::vbYes},
         {majorText, goOn},
         "<missing>",
         false},
        {"major, stop checking",
         "Vantrel|x|" + major + "|True",
         true,
         {vb::vbNo, vb::vbNo},
         {majorText, goOn},
         "0",
         false},
    };
    for (const Case &c : cases) {
        // Deleting AutoUpdate first makes each window start ticked and makes "<missing>" mean the
        // case wrote nothing.
        DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), "AutoUpdate");
        testsupport::messageBoxes().clear();
        launcher->requests.clear();
        server.requests.clear();
        reply = c.reply;
        // Answers are queued in the order the boxes will appear.
        for (int answer : c.answers)
            testsupport::messageBoxes().setNextAnswer(answer);

        frmAbout about;
        if (!c.ticked)
            about.Check1->click();
        about.CheckForUpdate();

        // Unticking the box does not stop this explicit check: every case asks for the version
        // exactly once.
        EXPECT_EQ(requestsTo("/version.asp"), 1) << c.name;
        EXPECT_EQ(requestsTo("/download.asp"), 0) << c.name;
        const auto &shown = testsupport::messageBoxes().shown();
        ASSERT_EQ(shown.size(), c.prompts.size()) << c.name;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(shown[i].prompt.startsWith(c.prompts[i])) << c.name << ": " << shown[i].prompt.toStdString();
            EXPECT_EQ(shown[i].title, "Download the newest version?");
            EXPECT_EQ(shown[i].buttons, vb::vbYesNo + vb::vbInformation);
        }
        EXPECT_EQ(autoUpdate(), c.autoUpdateAfter) << c.name;
        // The checkbox must agree with the stored setting after the check, including when the
        // second No turns it off.
        EXPECT_EQ(about.Check1->isChecked(), QString(c.autoUpdateAfter) != "0") << c.name;
        EXPECT_EQ(!launcher->requests.isEmpty(), c.homePageOpened) << c.name;
        EXPECT_FALSE(about.Busy());
    }
}

TEST_F(AboutTest, TheVersionRequestNamesTheProductAndTheRunningVersion)
{
    reply = "";
    frmAbout about;
    about.CheckForUpdate();
    ASSERT_EQ(server.requests.size(), 1);
    // Decodes everything after '?' so that the product and version can be read from the query.
    const QUrlQuery query(
        QUrl::fromPercentEncoding(server.requests[0].target.mid(server.requests[0].target.indexOf('?') + 1)));
    EXPECT_EQ(query.queryItemValue("ProdID"), vb::App::Comments());
    EXPECT_EQ(query.queryItemValue("ProdVer"), frmAbout::RunningVersion());
}

TEST_F(AboutTest, AnInstallerWithTheRightDigestIsStartedAndTheProgramEnds)
{
    // Nobody but its owner may change the installer that is started, whatever the umask.
    const UmaskScope open(0);
    // Uppercased to show that a digest in either case is accepted.
    reply = "Vantrel|x|2.5.0|False|" + digestOf(installer).toUpper();
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    frmAbout about;
    int ended = 0;
    about.EndMonitor = [&] { ++ended; };
    about.CheckForUpdate();

    ASSERT_EQ(requestsTo("/download.asp"), 1);
    const Request &download = server.requests.last();
    // The download names the product as prodID, spelled differently from the version check's
    // ProdID.
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(download.target.mid(download.target.indexOf('?') + 1)))
                  .queryItemValue("prodID", QUrl::FullyDecoded),
              vb::App::Comments());
    EXPECT_EQ(titles(), QStringList{"Download the newest version?"});
    const QString host = winpath::toHost(installerWindowsPath());
    ASSERT_EQ(launcher->requests.size(), 1);
    EXPECT_EQ(launcher->requests[0].program, QFileInfo(host).absoluteFilePath());
    EXPECT_EQ(launcher->requests[0].workingFolder, winpath::toHost(vb::App::Path()));
    EXPECT_TRUE(QFileInfo(host).isExecutable());
    // Even with umask 0 the started installer is left as 0700, so only its owner can change it.
    EXPECT_EQ(modeOf(host), 0700u);
    EXPECT_EQ(testsupport::readFile(host), installer);
    EXPECT_EQ(ended, 1);
}

TEST_F(AboutTest, AnInstallerThatCannotBeVerifiedIsNeverRun)
{
    struct Case {
        const char *name;
        QString digestField;
        int downloads;
    };
    // A wrong digest is found only after the download, while a missing or malformed digest stops
    // before anything is fetched; all three end with the same OK-only error box.
    const Case cases[] = {
        {"different digest", "|" + digestOf("something else"), 1},
        {"no digest", "", 0},
        {"malformed digest", "|not-a-digest", 0},
    };
    for (const Case &c : cases) {
        testsupport::messageBoxes().clear();
        server.requests.clear();
        launcher->requests.clear();
        reply = "Vantrel|x|2.5.0|False" + c.digestField;
        testsupport::messageBoxes().setNextAnswer(vb::vbYes);
        frmAbout about;
        int ended = 0;
        about.EndMonitor = [&] { ++ended; };
        about.CheckForUpdate();

        EXPECT_EQ(requestsTo("/download.asp"), c.downloads) << c.name;
        EXPECT_TRUE(launcher->requests.isEmpty()) << c.name;
        EXPECT_EQ(ended, 0) << c.name;
        // The refused download leaves no file at the installer's name.
        EXPECT_FALSE(QFileInfo::exists(winpath::toHost(installerWindowsPath()))) << c.name;
        ASSERT_EQ(titles(), (QStringList{"Download the newest version?", vb::App::ProductName() + " update"}))
            << c.name;
        EXPECT_EQ(testsupport::messageBoxes().shown().last().prompt,
                  "There was a problem downloading the update, try again later");
        EXPECT_EQ(testsupport::messageBoxes().shown().last().buttons, vb::vbOKOnly);
    }
}

TEST_F(AboutTest, AFailedDownloadIsReportedAndTheMonitorGoesOn)
{
    // A 404 is reported in its own box before the general update error box.
    server.on("/download.asp", [](const Request &) { return LocalHttpServer::status(404, "Not Found"); });
    reply = "Vantrel|x|2.5.0|False|" + digestOf(installer);
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    frmAbout about;
    int ended = 0;
    about.EndMonitor = [&] { ++ended; };
    about.CheckForUpdate();
    EXPECT_EQ(titles(),
              (QStringList{"Download the newest version?", "File Not Found", vb::App::ProductName() + " update"}));
    EXPECT_TRUE(launcher->requests.isEmpty());
    EXPECT_EQ(ended, 0);
}

// The monitor's exit while an offer is on the screen (the uninstaller asked it
// to close): the offer goes as declined, nothing more is asked, and nothing is
// fetched, opened, started or changed; the window goes with the program.
TEST_F(AboutTest, TheExitWhileAnOfferIsOpenDeclinesItAndNothingFollows)
{
    // Uses the real message boxes, so the offer appears on screen and the exit has to close it.
    vb::installMessageBoxes();
    QStringList onScreen;
    vb::MessageBoxService::watchBoxesOnScreen([&](const vb::MessageBoxRequest &box) { onScreen.append(box.prompt); });
    const QString major = QString::number(vb::App::Major() + 1) + ".0.0";
    // One ordinary offer and one major offer with the flag; in both the exit must stop the offer
    // without a follow-up box.
    for (const QString &offer : {"Vantrel|x|2.5.0|False|" + digestOf(installer), "Vantrel|x|" + major + "|True"}) {
        SCOPED_TRACE(offer.toStdString());
        // Each run is a program of its own: the real boxes, not ended.
        vb::resetServices();
        // The launcher is set again after resetServices so that this run's open and start requests
        // are recorded.
        ShellLauncher::setInstance(launcher);
        reply = offer;
        onScreen.clear();
        server.requests.clear();
        launcher->requests.clear();
        QPointer<frmAbout> about = new frmAbout;
        int ended = 0;
        about->EndMonitor = [&] { ++ended; };
        // The monitor's exit, once the offer is on the screen.
        const auto exit = exitWhen(about, [&] { return !onScreen.isEmpty(); });
        // Should the box stay, it is answered No after a while, so that the test ends.
        bool heldOpen = false;
        // Safety net: if the exit leaves the box open, No is clicked after 10 s and heldOpen marks
        // the failure.
        QTimer::singleShot(10000, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                heldOpen = true;
                box->button(QMessageBox::No)->click();
            }
        });
        about->CheckForUpdate();

        EXPECT_FALSE(heldOpen) << "the exit left the offer open";
        // Only the offer appeared, so the exit's decline did not lead to the major-version
        // follow-up question.
        ASSERT_EQ(onScreen.size(), 1) << onScreen.join(" | ").toStdString();
        EXPECT_TRUE(onScreen[0].startsWith("There is a newer version of " + vb::App::ProductName()));
        EXPECT_EQ(requestsTo("/download.asp"), 0);
        EXPECT_TRUE(launcher->requests.isEmpty());
        // A declined offer caused by the exit writes no AutoUpdate value.
        EXPECT_EQ(autoUpdate().toStdString(), "<missing>");
        // The exit belongs to the monitor itself, so EndMonitor is not called a second time.
        EXPECT_EQ(ended, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull());
    }
}

// The exit while the installer comes in stops its transfer: the partial file
// is deleted, nothing is started, and the exit goes on to end the program.
TEST_F(AboutTest, TheExitStopsAnInstallersTransferAndStartsNothing)
{
    // The installer's last 2000 bytes come one every 10 ms.
    offerTrickledInstaller(2000);
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    QPointer<frmAbout> about = new frmAbout;
    int ended = 0;
    about->EndMonitor = [&] { ++ended; };
    const QString host = winpath::toHost(installerWindowsPath());
    // The exit fires once the download window shows "Saving:", that is while the trickled blanks
    // are still arriving.
    const auto exit = exitWhen(about, [&] { return about->Download().StatusLabel->text() == "Saving:"; });
    about->CheckForUpdate();

    // The timer is inactive only because it stopped itself, which shows that the exit fired before
    // the transfer ended.
    EXPECT_FALSE(exit->isActive()) << "the exit came after the transfer";
    EXPECT_EQ(requestsTo("/download.asp"), 1);
    EXPECT_TRUE(launcher->requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(host));
    // An exit during the transfer still ends the program once, while nothing is launched and the
    // partial file is gone.
    EXPECT_EQ(ended, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

TEST_F(AboutTest, AFailedVersionRequestMakesNoOffer)
{
    // A port with nothing listening makes the request fail at connection, which is recorded in
    // LastState and LastErrorCode without any box.
    WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "VersionCheck",
                  "http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()) + "/version.asp");
    frmAbout about;
    about.CheckForUpdate();
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(about.LastState, 11);
    EXPECT_EQ(about.LastErrorCode, 12029);
    EXPECT_FALSE(about.LastErrorText.isEmpty());
    EXPECT_FALSE(about.Busy());
}

TEST_F(AboutTest, NoCheckWithoutAConnection)
{
    reply = "Vantrel|x|2.5.0|False";
    // Each pass sets one offline condition, first a disconnected state and then a loopback
    // address, and neither pass may send a request or show a box.
    for (int offline = 0; offline < 2; ++offline) {
        if (offline == 0)
            inet::setConnectedStateSource([] { return false; });
        else
            inet::setLocalAddressSource([] { return QStringLiteral("127.0.0.1"); });
        frmAbout about;
        about.CheckForUpdate();
        EXPECT_TRUE(server.requests.isEmpty()) << offline;
        EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << offline;
    }
}

TEST_F(AboutTest, AVersionAnswerLongerThanAVersionLineIsRefusedAndTheMonitorGoesOn)
{
    const QString valid = "Vantrel|x|2.5.0|False|" + digestOf(installer);
    for (const bool announced : {true, false}) {
        LocalHttpServer padded;
        // The server may send up to 200 MB, so any limit that applies must be the client's.
        padded.answerLimit = 200 * 1024 * 1024;
        // A valid answer, then 100 MB of blanks that a reader of the whole would trim away.
        padded.on("/version.asp", [&](const Request &) {
            LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", valid.toUtf8());
            response.padding = 100 * 1024 * 1024;
            // Covers answers with and without a Content-Length header, since the limit must hold
            // in both.
            response.contentLength = announced;
            return response;
        });
        WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "VersionCheck", padded.url("/version.asp"));
        frmAbout about;
        about.CheckForUpdate();

        EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << announced;
        EXPECT_EQ(about.LastState, 11) << announced;
        EXPECT_EQ(about.LastErrorCode, 12152) << announced;
        EXPECT_FALSE(about.Busy()) << announced;
        // Fewer than 32 MB sent shows that the client stopped reading early instead of trimming a
        // full read.
        EXPECT_LT(padded.bytesSent(), 32 * 1024 * 1024) << "the answer is not read to its end";
        EXPECT_EQ(requestsTo("/download.asp"), 0);
    }
    // The next check runs as usual.
    WriteRegistry(HKEY_CURRENT_USER, Maker::Key(), "VersionCheck", server.url("/version.asp"));
    reply = valid;
    testsupport::messageBoxes().setNextAnswer(vb::vbNo);
    frmAbout about;
    about.CheckForUpdate();
    EXPECT_EQ(titles(), QStringList{"Download the newest version?"});
}

TEST_F(AboutTest, TheVersionAnswerIsTakenUpTo4096BytesAndRefusedBeyond)
{
    const QByteArray line = ("Vantrel|x|2.5.0|False|" + digestOf(installer)).toUtf8();
    struct Case {
        qint64 size;
        bool announced;
        bool offered;
    };
    // 4096 bytes in total are accepted and 4097 are refused, whether the length is announced or
    // not.
    const Case cases[] = {{4096, true, true}, {4096, false, true}, {4097, true, false}, {4097, false, false}};
    for (const Case &c : cases) {
        const std::string name = std::to_string(c.size) + (c.announced ? " announced" : " not announced");
        // A valid line, then blanks up to the size.
        server.on("/version.asp", [&](const Request &) {
            LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", line);
            // The padding brings the body to exactly c.size bytes; the handler captures c by
            // reference and is replaced on each pass.
            response.padding = c.size - line.size();
            response.contentLength = c.announced;
            return response;
        });
        testsupport::messageBoxes().clear();
        testsupport::messageBoxes().setNextAnswer(vb::vbNo);
        frmAbout about;
        about.CheckForUpdate();
        if (c.offered) {
            EXPECT_EQ(titles(), QStringList{"Download the newest version?"}) << name;
            EXPECT_EQ(about.LastErrorCode, 0) << name;
        } else {
            EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty()) << name;
            EXPECT_EQ(about.LastErrorCode, 12152) << name;
        }
        EXPECT_FALSE(about.Busy()) << name;
    }
}

TEST_F(AboutTest, ASlowVersionAnswerEndsAtTheTimeOut)
{
    // A valid answer, then a blank every 20 ms: 1000 of them take 20 s.
    server.on("/version.asp", [](const Request &) {
        // 1000 blanks at 20 ms keep the answer coming for 20 s, far longer than the timeout.
        LocalHttpServer::Response response = LocalHttpServer::status(200, "OK", "Vantrel|x|2.5.0|False");
        response.padding = 1000;
        response.trickleMs = 20;
        return response;
    });
    frmAbout about;
    // A short timeout, so the check must give up on a slow but still flowing answer.
    about.Inet1->RequestTimeout = 1;
    QElapsedTimer clock;
    clock.start();
    about.CheckForUpdate();
    // Generous: only a wait that the trickle kept going takes this long.
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(about.LastState, 11);
    EXPECT_EQ(about.LastErrorCode, 12002);
    EXPECT_FALSE(about.Busy());
}

TEST_F(AboutTest, ALinkAtTheInstallersNameIsNotFollowed)
{
    reply = "Vantrel|x|2.5.0|False|" + digestOf(installer);
    const QByteArray precious = "#!/bin/sh\necho the user's own script\n";
    const QString outside = testsupport::tempDir() + "/home/own.sh";
    testsupport::writeFile(outside, precious);
    // Mode 0600 on the file the link names, so the test can show that the mode is not changed.
    QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString host = winpath::toHost(installerWindowsPath());
    QDir().mkpath(QFileInfo(host).absolutePath());
    // Places a link where the installer will be saved, pointing at the user's file.
    ASSERT_TRUE(QFile::link(outside, host));
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    frmAbout about;
    int ended = 0;
    about.EndMonitor = [&] { ++ended; };
    about.CheckForUpdate();

    // The download refuses to write through the link, so the user's file keeps its bytes and its
    // mode and nothing is launched.
    EXPECT_EQ(titles(), (QStringList{"Download the newest version?", "Error Downloading File",
                                     vb::App::ProductName() + " update"}));
    EXPECT_EQ(testsupport::readFile(outside), precious);
    EXPECT_EQ(modeOf(outside), 0600u);
    EXPECT_TRUE(launcher->requests.isEmpty());
    EXPECT_EQ(ended, 0);
}

// A fetched file takes the place of a link at its name; what the link names
// keeps its bytes and its mode.
TEST_F(AboutTest, AFetchedFileTakesThePlaceOfALinkAtItsName)
{
    using testsupport::PlantedLink;
    server.on("/files/notes.txt", [](const Request &) { return LocalHttpServer::status(200, "OK", "fetched"); });
    const QString host = winpath::toHost(vb::App::Path() + "\\notes.txt");
    // Checks a link to an existing file and a link that names nothing.
    for (const PlantedLink::Target target : {PlantedLink::ToOwnFile, PlantedLink::Dangling}) {
        SCOPED_TRACE(target == PlantedLink::Dangling ? "naming nothing" : "naming a file");
        // Removed first so that each pass places its link at a free name.
        QFile::remove(host);
        const PlantedLink link(host, target);
        ASSERT_TRUE(link.planted());
        frmAbout about;
        // The fetch succeeds by putting a regular file in place of the link, leaving whatever the
        // link named as it was.
        EXPECT_TRUE(about.GetInterNetFile(server.url("/files/"), "notes.txt", vb::App::Path()));
        EXPECT_TRUE(link.untouched());
        EXPECT_TRUE(link.replacedByAFile());
        EXPECT_EQ(testsupport::readFile(host), "fetched");
    }
}

TEST(VerifiedInstaller, ALinkToAFileWithThePublishedDigestIsRefusedAndItsTargetKeepsItsMode)
{
    auto launcher = std::make_shared<RecordingShellLauncher>();
    const auto previous = ShellLauncher::setInstance(launcher);
    // The user's own file, readable by all, with the very bytes that were published.
    const QByteArray good = "#!/bin/sh\necho checked\n";
    // The file has the same bytes that were published, so only the link itself can be the reason
    // for the refusal.
    const QString target = testsupport::writeFile(testsupport::tempDir() + "/home/own.sh", good);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    ASSERT_EQ(modeOf(target), 0644u);
    const QString folder = testsupport::tempDir() + "/prog";
    const QString host = folder + "/setup.exe";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(target, host));

    VerifiedInstaller installer;
    // open refuses a link even when the digest matches, and start after a failed open starts
    // nothing and leaves the target at 0644.
    EXPECT_FALSE(installer.open(winpath::fromHost(host), digestOf(good)));
    EXPECT_FALSE(installer.start(nullptr, winpath::fromHost(folder)));
    EXPECT_EQ(modeOf(target), 0644u);
    EXPECT_TRUE(launcher->requests.isEmpty());
    ShellLauncher::setInstance(previous);
}

TEST(VerifiedInstaller, AFileSwappedAfterItsCheckIsNeverStarted)
{
    auto launcher = std::make_shared<RecordingShellLauncher>();
    const auto previous = ShellLauncher::setInstance(launcher);
    const QByteArray good = "#!/bin/sh\necho checked\n";
    const QString folder = testsupport::tempDir() + "/prog";
    const QString host = folder + "/setup.exe";
    const QString windowsPath = winpath::fromHost(host);
    enum class Swap { None, AnotherFile, ALink };
    // None shows the normal path; AnotherFile and ALink rename something else onto the name
    // between open and start.
    for (const Swap swap : {Swap::None, Swap::AnotherFile, Swap::ALink}) {
        const int n = static_cast<int>(swap);
        launcher->requests.clear();
        QFile::remove(host);
        testsupport::writeFile(host, good);
        QFile::setPermissions(host, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        VerifiedInstaller installer;
        // open succeeds on the owner-only file with the published bytes, which fixes what start
        // may later launch.
        ASSERT_TRUE(installer.open(windowsPath, digestOf(good))) << n;

        // Between the check and the start, another file takes the installer's name.
        const QString other = folder + "/other.sh";
        if (swap == Swap::AnotherFile) {
            testsupport::writeFile(other, "#!/bin/sh\necho swapped\n");
            QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // rename replaces the name in a single step after the check.
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(host).constData()), 0);
        } else if (swap == Swap::ALink) {
            QFile::remove(other);
            testsupport::writeFile(other, "#!/bin/sh\necho swapped\n");
            const QString link = folder + "/link";
            QFile::remove(link);
            QFile::link(other, link);
            ASSERT_EQ(::rename(QFile::encodeName(link).constData(), QFile::encodeName(host).constData()), 0);
        }

        // start launches only the file that open verified; after either swap it returns false and
        // nothing is launched.
        const bool started = installer.start(nullptr, winpath::fromHost(folder));
        EXPECT_EQ(started, swap == Swap::None) << n;
        EXPECT_EQ(launcher->requests.size(), swap == Swap::None ? 1 : 0) << n;
        if (swap == Swap::None) {
            // A started installer is left owner-only at 0700.
            EXPECT_EQ(modeOf(host), 0700u);
        }
    }
    // A file that is not what was published is refused before anything else.
    VerifiedInstaller installer;
    // A file whose digest differs is refused at open, and start afterwards fails as well.
    EXPECT_FALSE(installer.open(windowsPath, digestOf("something else")));
    EXPECT_FALSE(installer.start(nullptr, winpath::fromHost(folder)));
    ShellLauncher::setInstance(previous);
}

} // namespace

namespace {

// The sampling timer's ticks of a started monitor, counted as they come.
struct TickCount {
    // Counts Tick signals from the form's Timer1, which the main window's sampling runs on.
    explicit TickCount(frmMain &form)
    {
        QObject::connect(control<vb::Timer>(form, "Timer1"), &vb::Timer::Tick, [this] { ++ticks; });
    }
    int ticks = 0;
};

// The message box on the screen, if any.
QMessageBox *boxOnScreen() { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }

void setSetting(const QString &name, const QString &value)
{
    WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, value);
}

} // namespace

// No box of the start-up holds the sampling: the start-up is done (both first
// samples taken, the sampling timer running) before any of them is shown, and
// the timer goes on sampling while it is open, into the history too.
TEST_F(AboutTest, NoBoxOfTheStartUpHoldsTheSampling)
{
    vb::installMessageBoxes();
    const auto tray = std::make_shared<NotifyAreaStandIn>(true);
    FakeNetwork network{2, 0};
    reply = "Vantrel|x|2.5.0|False|" + digestOf(installer);
    const QString textStore = winpath::toHost(HistoryStore::TextPath());
    struct Case {
        const char *prompt;
        std::function<void()> prepare;
        bool recorded = true; // the ticks write the watched interface's samples to the history
    };
    // Each case triggers a different start-up box: the update offer, an unresolvable ping host, a
    // failed save because the text store is a folder, and an interface table that cannot be built,
    // which leaves nothing to record.
    const Case cases[] = {
        {"There is a newer version of ", [] { setSetting("AutoUpdate", "1"); }},
        {"Please Resolve the ping host",
         [] {
             setSetting("EnablePing", "True");
             setSetting("PingHost", "nosuchhost"); // no address
         }},
        {"There was an error saving your data", [&] { QDir().mkpath(textStore); }}, // the file cannot be written
        {"IP Helper is not supported by this system.", // while the start-up builds the interface table
         [] {
             auto unsupported = std::make_shared<iphlp::StandInInterfaceSource>();
             unsupported->interfacesResult = ERROR_NOT_SUPPORTED;
             iphlp::InterfaceSource::setInstance(unsupported);
         },
         false}, // no interface to watch: the ticks have nothing to write
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prompt);
        // Each pass starts from fresh services and a fresh settings key, so earlier passes leave
        // no boxes or settings behind.
        vb::resetServices(); // a program of its own: the real boxes, not ended
        NotifyArea::setInstance(tray);
        DeleteRegistry(HKEY_CURRENT_USER, SettingsKey(), QString());
        QDir(textStore).removeRecursively();
        QFile::remove(textStore);
        // Base settings: no update check, CSV history written at each sample, 100 samples per
        // second and a watched interface. c.prepare() then changes only what its case needs.
        setSetting("AutoUpdate", "0");
        setSetting("UseCSV", "1");
        setSetting("UpdateSamples", "1"); // every sample goes to the history at once
        setSetting("SamplesPerSecond", "100");
        setSetting("WatchingIP", " 0");
        c.prepare();

        Module1::Globals globals;
        frmMain form(globals);
        const TickCount count(form);
        // History rows are counted as newlines in the text store.
        const auto rows = [&] { return testsupport::readFile(textStore).count('\n'); };
        int ticksAtTheBox = -1;
        qsizetype rowsAtTheBox = 0;
        bool timerRanAtTheBox = false;
        QString prompt;
        // Once a box is on the screen, ten ticks (20 seconds at most) pass
        // before it is closed as declined.
        QElapsedTimer open;
        QTimer atTheBox;
        // Polls every 10 ms. When it first sees a box it records the tick count, the row count,
        // whether Timer1 was running and the prompt. It closes the box as declined after ten more
        // ticks or after 20 s.
        QObject::connect(&atTheBox, &QTimer::timeout, [&] {
            QMessageBox *box = boxOnScreen();
            if (!box)
                return;
            if (ticksAtTheBox < 0) {
                ticksAtTheBox = count.ticks;
                rowsAtTheBox = rows();
                timerRanAtTheBox = control<vb::Timer>(form, "Timer1")->Enabled();
                prompt = box->text();
                open.start();
            }
            if (count.ticks >= ticksAtTheBox + 10 || open.elapsed() > 20000) {
                atTheBox.stop();
                box->reject();
            }
        });
        atTheBox.start(10);
        // Form_Load returns only after the box has been dealt with, so the counters show what
        // happened while it was open.
        ASSERT_TRUE(form.Form_Load());
        testsupport::waitUntil([&] { return !atTheBox.isActive(); }, 30000);
        atTheBox.stop();
        ASSERT_GE(ticksAtTheBox, 0) << "no box was shown";
        EXPECT_TRUE(prompt.startsWith(c.prompt)) << prompt.toStdString();
        EXPECT_TRUE(timerRanAtTheBox) << "the box came before the sampling timer ran";
        EXPECT_GE(count.ticks - ticksAtTheBox, 10) << "the box held the sampling";
        // Skipped when the store is not a regular file, as in the case where it was made a folder.
        if (c.recorded && QFileInfo(textStore).isFile()) {
            EXPECT_GE(rows(), rowsAtTheBox + 10) << "no history while the box was open";
        }
        // Closing the boxes first keeps the exit's last save of a broken store from showing
        // another box.
        vb::EndMessageBoxes(); // the exit's last save of a broken store tells nobody
        form.mnuExit_Click();
    }
    NotifyArea::setInstance(nullptr);
}

// After Yes to the start-up's offer the installer comes in slowly; the
// sampling goes on meanwhile.
TEST_F(AboutTest, TheSamplingGoesOnWhileTheStartUpsDownloadRuns)
{
    const auto tray = std::make_shared<NotifyAreaStandIn>(true);
    NotifyArea::setInstance(tray);
    FakeNetwork network{2, 0};
    // The installer's last 300 bytes come one every 10 ms.
    offerTrickledInstaller(300);
    testsupport::messageBoxes().setNextAnswer(vb::vbYes);
    setSetting("AutoUpdate", "1");
    setSetting("SamplesPerSecond", "100");
    setSetting("WatchingIP", " 0");

    Module1::Globals globals;
    frmMain form(globals);
    const TickCount count(form);
    // The transfer runs inside the check: a timer looks on.
    int ticksAtTheStart = -1;
    QTimer looking;
    // The download runs inside the check that Form_Load starts, so a timer watches for the
    // download window showing "Saving:" and records the tick count at that moment.
    QObject::connect(&looking, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *download = qobject_cast<frmDownload *>(window);
            if (download && download->isVisible() && download->StatusLabel->text() == "Saving:") {
                ticksAtTheStart = count.ticks;
                looking.stop();
            }
        }
    });
    looking.start(10);
    ASSERT_TRUE(form.Form_Load());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !launcher->requests.isEmpty(); }, 30000))
        << "the installer was not started";
    ASSERT_GE(ticksAtTheStart, 0) << "no transfer was seen";
    // At least ten ticks between the start of the transfer and the launch show that sampling went
    // on during the download.
    EXPECT_GE(count.ticks - ticksAtTheStart, 10) << "the download held the sampling";
    form.mnuExit_Click();
    NotifyArea::setInstance(nullptr);
}
