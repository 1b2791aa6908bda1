/*
 * Table tests for the static helpers of frmDownload: file sizes and times turned into text, paths
 * split into file and folder, and a drive's free space. It also covers the Animation clip loaded
 * from a resource id, and checks FitText on a live dialog's label. Each table row pairs an input
 * with the exact text expected, and the row's input is printed beside any failure.
 */
#include "monitor/windows/download/Animation.h"
#include "monitor/windows/download/frmDownload.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(DownloadFormat, FileSizesByRange)
{
    struct Case {
        double size;
        const char *mask;
        const char *text;
    };
    // Whole bytes below 1024 show as bytes, and fractional values stranded between two ranges give
    // empty text, as do negative sizes. KB rounds to a whole number, half to even, unless a mask
    // is given; MB and GB show one decimal. For example, 1048575 bytes is 1023.999 KB, shown as
    // "1024 KB" because it is still below the MB limit.
    const Case cases[] = {
        {-1, "", ""},
        {0, "", "0 bytes"},
        {512.5, "", "512.5 bytes"},
        {1023, "", "1023 bytes"},
        {1023.5, "", ""}, // between the ranges
        {1024, "", "1 KB"},
        {1536, "", "2 KB"}, // 1.5 rounds to even
        {2560, "", "2 KB"}, // 2.5 rounds to even
        {1048575, "", "1024 KB"},
        {1048575.5, "", ""},
        {1048576, "", "1.0 MB"},
        {1572864, "", "1.5 MB"},
        {1073741823, "", "1024.0 MB"},
        {1073741824, "", "1.0 GB"},
        {3.0 * 1073741824, "", "3.0 GB"},
        {1536, "###.0", "1.5 KB"},
        {1280, "###.0", "1.2 KB"}, // 1.25 rounds to even
        {3 * 1048576.0, "###.0", "3.0 MB"},
        {1000, "###.0", "1000 bytes"}, // the mask leaves bytes alone
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmDownload::FormatFileSize(c.size, QString::fromLatin1(c.mask)), c.text) << c.size << " " << c.mask;
}

TEST(DownloadFormat, TimesBySecondsMinutesAndHours)
{
    struct Case {
        float seconds;
        const char *text;
    };
    // Under a minute, the seconds round half to even, so 0.5 gives 0 and 1.5 gives 2. 119.6 shows
    // "1 min 0 sec", not 2 min. 7830 s is 2 h 10.5 min and shows "2 hr 10 min". 59.5 already takes
    // the hours form.
    const Case cases[] = {
        {0, "0 sec"},
        {42.4f, "42 sec"},
        {0.5f, "0 sec"},
        {1.5f, "2 sec"},
        {59, "59 sec"},
        {59.5f, "0 hr 1 min"},
        {60, "1 min 0 sec"},
        {125, "2 min 5 sec"},
        {119.6f, "1 min 0 sec"},
        {3599, "59 min 59 sec"},
        {3600, "1 hr 0 min"},
        {7830, "2 hr 10 min"},
        {5430, "1 hr 30 min"},
        {90000, "25 hr 0 min"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmDownload::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(DownloadFormat, PathsSplitAtTheirLastSeparator)
{
    struct Case {
        const char *path;
        bool file;
        bool url;
        const char *part;
    };
    // With file true, the part after the last separator is returned; otherwise the part up to and
    // including it. url picks '/' over '\\', so a URL read without url has no separator and comes
    // back whole. A name without any separator also comes back whole in either mode.
    const Case cases[] = {
        {"C:\\Program Files\\Vantrel\\setup.exe", true, false, "setup.exe"},
        {"C:\\Program Files\\Vantrel\\setup.exe", false, false, "C:\\Program Files\\Vantrel\\"},
        {"https://www.kelmora.example/files/setup.exe", true, true, "setup.exe"},
        {"https://www.kelmora.example/download.asp?prodID=x", true, true, "download.asp?prodID=x"},
        {"https://www.kelmora.example/download.asp", false, true, "https://www.kelmora.example/"},
        {"https://www.kelmora.example/a", true, false, "https://www.kelmora.example/a"},
        {"setup.exe", true, false, "setup.exe"},
        {"setup.exe", false, false, "setup.exe"},
        {"", true, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmDownload::ReturnFileOrFolder(c.path, c.file, c.url), c.part) << c.path << c.file << c.url;

    // QualifyPath adds a trailing backslash only when one is missing.
    EXPECT_EQ(frmDownload::QualifyPath("C:"), "C:\\");
    EXPECT_EQ(frmDownload::QualifyPath("C:\\"), "C:\\");
    EXPECT_EQ(frmDownload::QualifyPath("C:\\Temp"), "C:\\Temp\\");
}

TEST(DownloadFormat, FreeSpaceOfADriveAndOfNone)
{
    // DiskFreeSpace takes the path by reference and qualifies it in place, so "C:" reads back as
    // "C:\". A drive that is not there gives 0. The test needs a C: drive.
    QString drive = "C:";
    EXPECT_GT(frmDownload::DiskFreeSpace(drive), 0);
    EXPECT_EQ(drive, "C:\\");
    QString missing = "Q:\\";
    EXPECT_EQ(frmDownload::DiskFreeSpace(missing), 0);
}

TEST(DownloadFormat, FitTextShortensInTheMiddleUntilTheTextFits)
{
    frmDownload dialog;
    const QFontMetrics metrics(dialog.font());
    EXPECT_EQ(dialog.FitText(dialog.ToLabel, "C:\\short.exe"), "C:\\short.exe");

    const QString head = "C:\\Documents and Settings\\";
    const QString tail = "\\KL Vantrel Setup Ver 2.5.0.exe";
    // Twelve repeated folder names make the path far wider than the label, so the middle has to be
    // cut.
    const QString longPath = head + QString("very long folder name\\").repeated(12) + tail.mid(1);
    const QString fitted = dialog.FitText(dialog.ToLabel, longPath);
    EXPECT_LE(metrics.horizontalAdvance(fitted), dialog.ToLabel->width());
    EXPECT_TRUE(fitted.contains("..."));
    // The fitted text keeps the first and last ten characters of the path around the "...".
    EXPECT_TRUE(fitted.startsWith(head.left(10)));
    EXPECT_TRUE(fitted.endsWith(tail.right(10)));

    // A control too narrow for anything stops at four characters on each side.
    QLabel narrow;
    narrow.setFixedWidth(1);
    EXPECT_EQ(dialog.FitText(&narrow, "abcdefghijklmnopqrstuvwxyz"), "abcd...wxyz");
}

TEST(DownloadFormat, TheProgramsClipOpensAndPlaysAndAnUnknownOneDoesNot)
{
    Animation animation;
    animation.AutoPlay = true;
    // Resource 101 holds a clip of more than one frame, and AutoPlay starts it on load. Loading
    // the unknown id 7 afterwards leaves no frames and no playback, so a failed load also drops
    // the clip loaded before.
    frmDownload::LoadResAVI(&animation, 101);
    EXPECT_GT(animation.FrameCount(), 1);
    EXPECT_TRUE(animation.Playing());
    animation.Stop();
    EXPECT_FALSE(animation.Playing());
    frmDownload::LoadResAVI(&animation, 7);
    EXPECT_EQ(animation.FrameCount(), 0);
    EXPECT_FALSE(animation.Playing());
}

} // namespace
