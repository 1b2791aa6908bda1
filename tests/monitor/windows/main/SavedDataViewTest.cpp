/*
 * Drives the main window's saved-data view against both history stores and checks what the graph,
 * scroll bar, fields, message boxes and registry show. The fixture builds a frmMain on its own
 * Globals under a US English locale, loads the saved-view settings and leaves it hidden in the
 * live view. history() writes samples through the sampler's store, period() fills the date and
 * time fields, and shownDownloads() reads back the graph. Several tests enter the view with UseCSV
 * 0 and then put the parameter back, so that entering works and the read goes to the store under
 * test. A second suite runs on the database alone and checks switching views, field clamping, the
 * calendars and the panel layout at three font sizes.
 */
#include "common/FullRegistry.h"
#include "monitor/controls/calendar/Calendar.h"
#include "monitor/controls/calendar/CalendarLabel.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/HistoryStore.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/frmMain.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "tests/monitor/core/sampler/FakeNetwork.h"
#include "tests/monitor/windows/main/MainWindowControls.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

// Base time of every stored sample: history() spaces rows 2 s apart from it, so sample n falls at
// 2:05:00 PM plus 2(n-1) seconds, e.g. sample 3 at 2:05:04 PM.
const QDateTime Stamp(QDate(2026, 12, 15), QTime(14, 5, 0));

// The parameter becomes g.UseCSV: 0 runs a test on the database, 1 on the text store, as the
// instantiation's names show.
class SavedDataView : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A fixed locale makes the M/d/yyyy dates and AM/PM marks the tests type and expect
        // independent of the machine; TearDown restores the system locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        g.UseCSV = std::int16_t(GetParam());
        g.AutomaticLimits = true;
        g.MaxLimits = 100;
        form = std::make_unique<frmMain>(g);
        form->LoadSavedViewSettings(); // an empty key: real time over 10 samples, 500 a page, automatic limits
        // The live view, its limits the stored ones, on a window that is not shown.
        form->setOptionsLimitFields({});
        form->mnuShowCurrent_Click();
        form->hide();
    }
    void TearDown() override
    {
        form.reset();
        QLocale::setDefault(QLocale::system());
        // Clears the jet engine instance so none outlives this test.
        jet::Engine::setInstance(nullptr);
    }
    QString stored(const QString &name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }
    template <typename T = QWidget> T *child(const char *name) const { return control<T>(*form, name); }
    template <typename T = QWidget> T *child(const char *name, int index) const
    {
        return control<T>(*form, name, index);
    }

    // Stores `samples` rows 2 s apart from Stamp, with Down 1000 + n.
    void history(int samples)
    {
        // Index 0 of each buffer is left unused and rows start at 1; SaveArray row 1 holds Down
        // and row 2 Up, so history(20) stores sample 3 with Down 1003 and Up 3.
        g.SaveArray.redim(4, samples + 1, false);
        g.SaveDateArray.assign(samples + 1, QDateTime());
        g.SavePerSecondArray.assign(samples + 1, 0.5f);
        for (int n = 1; n <= samples; ++n) {
            g.SaveDateArray[n] = Stamp.addSecs(2 * (n - 1));
            g.SaveArray.at(1, n) = 1000 + n;
            g.SaveArray.at(2, n) = n;
        }
        std::int32_t count = samples;
        // SaveToDatabase takes the count by reference, and the assert requires it to come back as
        // 0 once the rows are written.
        form->sampler().store().SaveToDatabase(count);
        ASSERT_EQ(0, count);
    }
    // Text1 0 and 1 hold the start and end dates, Text2 0-2 the start hour, minute and second,
    // Text2 3-5 the end ones, and Label8 0 and 1 the two half-day marks.
    void period(const QString &startDate, const QStringList &start, const QString &startMark, const QString &endDate,
                const QStringList &end, const QString &endMark)
    {
        child<QLineEdit>("Text1", 0)->setText(startDate);
        child<QLineEdit>("Text1", 1)->setText(endDate);
        for (int i = 0; i < 3; ++i) {
            child<QLineEdit>("Text2", i)->setText(start[i]);
            child<QLineEdit>("Text2", 3 + i)->setText(end[i]);
        }
        child<QLabel>("Label8", 0)->setText(startMark);
        child<QLabel>("Label8", 1)->setText(endMark);
    }
    // The download values the graph holds, oldest first.
    std::vector<int> shownDownloads() const
    {
        std::vector<int> v;
        const GraphData &d = child<Graph>("Graph1")->data();
        // Only slots below RingPos are filled, and series 0 is the download series.
        for (int slot = 0; slot < d.RingPos; ++slot)
            v.push_back(d.Points.at(0, slot).Y);
        return v;
    }

    FakeNetwork network{1, 1};
    Module1::Globals g;
    std::unique_ptr<frmMain> form;
};

TEST_P(SavedDataView, APeriodIsReadAndPagedThrough)
{
    history(20);
    g.UseCSV = 0; // the view is entered with the database; the read follows the store below
    form->mnuSavedData_Click();
    g.UseCSV = std::int16_t(GetParam());
    child<QLineEdit>("Text2", 6)->setText("4"); // four samples a page
    // Applies the typed page length the way focus leaving the field would.
    form->Text2_LostFocus(6);
    // Samples 3 to 12 (2:05:04 PM to 2:05:22 PM).
    period("12/15/2026", {"02", "05", "03"}, "PM", "12/15/2026", {"2", "5", "23"}, "PM");
    // The Go button: reads the period and shows its first page.
    form->Command1_Click();
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    // Ten rows: 2:05:03 PM falls after sample 2 (2:05:02), so the first row is sample 3; 2:05:23
    // PM falls after sample 12 (2:05:22), so the last row is sample 12.
    EXPECT_EQ(10, form->savedViewValues().SavedRowCount);
    EXPECT_EQ(4, child<Graph>("Graph1")->Length());
    EXPECT_TRUE(child<QScrollBar>("HScroll1")->isEnabled());
    // The scroll maximum is the row count less the page length: 10 - 4 = 6.
    EXPECT_EQ(6, child<QScrollBar>("HScroll1")->maximum());
    EXPECT_EQ(4, child<QScrollBar>("HScroll1")->pageStep()); // a click beside the thumb turns a page
    // A page is the samples from the position to position + page length; column 0 holds no statistic.
    EXPECT_EQ((std::vector<int>{0, 1004, 1005, 1006, 1007}), shownDownloads());
    child<QScrollBar>("HScroll1")->setValue(3);
    // At position 3, slots 0-4 hold rows 3-7 of the period, which are samples 6 to 10.
    EXPECT_EQ((std::vector<int>{1006, 1007, 1008, 1009, 1010}), shownDownloads());
    child<QScrollBar>("HScroll1")->setValue(6);
    // At the last position, rows 6-9 (samples 9 to 12) fill slots 0-3, and the fifth slot lies
    // past the tenth row, so it stays 0.
    EXPECT_EQ((std::vector<int>{1009, 1010, 1011, 1012, 0}), shownDownloads());
    // Go again: the period is shown from its first page.
    form->Command1_Click();
    EXPECT_EQ(0, child<QScrollBar>("HScroll1")->value());
    EXPECT_EQ((std::vector<int>{0, 1004, 1005, 1006, 1007}), shownDownloads());

    // Back to the live view: the graph is rebuilt from the buffers.
    form->mnuShowCurrent_Click();
    EXPECT_TRUE(form->liveView());
    // In the live view the graph length no longer follows the page length of 4.
    EXPECT_EQ(100, child<Graph>("Graph1")->Length());
}

TEST_P(SavedDataView, AWrongPeriodShowsTheDateMessageAndReadsNothing)
{
    history(5);
    g.UseCSV = 0;
    form->mnuSavedData_Click();
    g.UseCSV = std::int16_t(GetParam());
    // The end, 2:05:00 AM, comes before the start, 2:05:00 PM, on the same day, so the period is
    // rejected.
    period("12/15/2026", {"02", "05", "00"}, "PM", "12/15/2026", {"02", "05", "00"}, "AM");
    form->Command1_Click();
    ASSERT_EQ(1, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Start saved data must be a valid date and time, before End saved data",
              testsupport::messageBoxes().shown()[0].prompt);
    EXPECT_EQ("Date and Time Error", testsupport::messageBoxes().shown()[0].title);
    // Nothing was read, so the row count stays 0.
    EXPECT_EQ(0, form->savedViewValues().SavedRowCount);
}

// Rows the history holds but cannot read are left out of the graph, and a
// message says how many once the page is drawn.
TEST_P(SavedDataView, RowsLeftOutOfThePeriodAreCountedOnceThePageIsShown)
{
    history(5); // 2:05:00 PM to 2:05:08 PM
    // Three seconds after the first sample, between samples 2 and 3, so inside the period below.
    const QDateTime between = Stamp.addSecs(3);
    if (g.UseCSV) {
        QFile f(winpath::toHost(HistoryStore::TextPath()));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The Down value is above 4294967295, the largest unsigned 32-bit value, so the row exists
        // but cannot be read back as a sample.
        f.write(QLocale().toString(between, "M/d/yyyy h:mm:ss AP").toLatin1() + ",0.5,4294967346,0,0\r\n");
    } else {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(winpath::toHost(HistoryStore::DatabasePath())).constData(), &db),
                  SQLITE_OK);
        // The same unreadable row, written straight into the database's Backup table with an ISO
        // timestamp.
        const QByteArray sql = "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" +
                               between.toString("yyyy-MM-ddTHH:mm:ss").toLatin1() + "', 0.5, 4294967346, 0, 0)";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    g.UseCSV = 0;
    form->mnuSavedData_Click();
    g.UseCSV = std::int16_t(GetParam());
    // 2:04:59 PM to 2:05:09 PM covers all five samples and the added row.
    period("12/15/2026", {"02", "04", "59"}, "PM", "12/15/2026", {"02", "05", "09"}, "PM");

    // The box records what the graph shows while it is open.
    class RecordingBoxes final : public vb::MessageBoxService {
    public:
        explicit RecordingBoxes(std::function<void()> record) : record_(std::move(record)) {}
        int show(const vb::MessageBoxRequest &request) override
        {
            shown << request;
            record_();
            return vb::vbOK;
        }
        QList<vb::MessageBoxRequest> shown;

    private:
        std::function<void()> record_;
    };
    std::vector<int> whileOpen;
    // The box service is replaced for this Go only; each box snapshots the graph before it answers
    // OK, which shows whether the page was drawn before the message.
    auto boxes = std::make_shared<RecordingBoxes>([&] { whileOpen = shownDownloads(); });
    auto previous = vb::MessageBoxService::setInstance(boxes);
    form->Command1_Click();
    // Restores the previous service so later boxes go back to the test support's recorder.
    vb::MessageBoxService::setInstance(previous);

    ASSERT_EQ(1, boxes->shown.size());
    EXPECT_EQ("1 saved sample could not be read (a damaged entry or a value out of range) and was left out.",
              boxes->shown[0].prompt);
    EXPECT_EQ(vb::vbOKOnly | vb::vbInformation, boxes->shown[0].buttons);
    // Five rows count, and the unreadable sixth row is left out.
    EXPECT_EQ(5, form->savedViewValues().SavedRowCount);
    EXPECT_EQ((std::vector<int>{0, 1002, 1003, 1004, 1005, 0}), whileOpen) << "the page is drawn first";
}

// Names the two instances Database and Text in the test names.
INSTANTIATE_TEST_SUITE_P(BothStores, SavedDataView, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Text" : "Database"; });

using SavedView = SavedDataView;
// The fixture again, on the database only, because entering the saved view with the text store is
// refused.
INSTANTIATE_TEST_SUITE_P(Database, SavedView, ::testing::Values(0));

TEST_P(SavedView, SwitchingShowsEachViewsControls)
{
    // Set while still in the live view, to show that the saved view takes them over on entry: Max
    // 250, Min 5, and the first date field follows the calendar's 12/14/2026.
    child<QLineEdit>("Text2", 7)->setText("250");
    child<QLineEdit>("Text2", 8)->setText("5");
    child<Calendar>("Calendar1", 0)->setSelectDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    form->mnuSavedData_Click();
    EXPECT_FALSE(form->liveView());
    EXPECT_TRUE(child<QAction>("mnuSavedData")->isChecked());
    EXPECT_FALSE(child<QAction>("mnuShowCurrent")->isChecked());
    EXPECT_EQ("250", child<Graph>("Graph1")->Max());
    EXPECT_EQ("5", child<Graph>("Graph1")->Min());
    EXPECT_EQ("12/14/2026", child<QLineEdit>("Text1", 0)->text());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i < 5, !child<QGroupBox>("XPFrame1", i)->isHidden()) << i;
    EXPECT_FALSE(child<QScrollBar>("HScroll1")->isHidden());
    EXPECT_FALSE(child<Calendar>("Calendar1", 1)->isHidden());
    EXPECT_TRUE(shownDownloads().empty()); // nothing until Go

    // The calendars and date fields follow each other; a text that is no date leaves the calendar.
    child<QLineEdit>("Text1", 1)->setText("1/31/2027");
    EXPECT_EQ(QDate(2027, 1, 31), child<Calendar>("Calendar1", 1)->SelectDate().date());
    child<QLineEdit>("Text1", 1)->setText("no date");
    EXPECT_EQ(QDate(2027, 1, 31), child<Calendar>("Calendar1", 1)->SelectDate().date());
    // Limits typed in the saved view move the scale at once.
    child<QLineEdit>("Text2", 7)->setText("300");
    EXPECT_EQ("300", child<Graph>("Graph1")->Max());

    // Live view: the graph is rebuilt from the buffers the tick fills (which
    // page of them is the model's to say), its limits the stored ones.
    g.AutomaticLimits = false;
    g.SamplesPerSecond = 1000;
    g.UpdateSamples = "500";
    g.SaveArray.redim(4, 301, false);
    g.SaveDateArray.assign(301, {});
    g.SavePerSecondArray.assign(301, 0);
    form->sampler().adaptors().UpdateAdaptors(true);
    std::uint32_t clock = 100000;
    // Each clock reading advances it by 1000 ms, so each tick sees a second pass.
    vb::setTickSource([&clock] { return clock += 1000; });
    for (int i = 0; i < 3; ++i)
        form->Timer1_Timer();
    ASSERT_EQ(3, form->sampler().sampleCount());
    // Filled after the ticks, so each buffered sample has a distinct download value that the
    // rebuilt graph can be matched against.
    for (int i = 1; i <= 300; ++i)
        g.SaveArray.at(1, i) = i;
    form->mnuShowCurrent_Click();
    // A leading 0, then one value for each of the three ticks.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), shownDownloads());
    EXPECT_TRUE(form->liveView());
    // With automatic limits off, the scale is 100, the MaxLimits value set in SetUp.
    EXPECT_EQ("100", child<Graph>("Graph1")->Max());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i >= 5, !child<QGroupBox>("XPFrame1", i)->isHidden()) << i;
    EXPECT_TRUE(child<QScrollBar>("HScroll1")->isHidden());
    EXPECT_TRUE(child<Calendar>("Calendar1", 0)->isHidden());
    // The limits come back fractional and the graph shows them rounded: 250.04 becomes 250 and
    // 4.96 becomes 5.
    form->setOptionsLimitFields([](QString &max, QString &min) {
        max = "250.04";
        min = "4.96";
        return true;
    });
    form->mnuShowCurrent_Click();
    EXPECT_EQ("250", child<Graph>("Graph1")->Max());
    EXPECT_EQ("5", child<Graph>("Graph1")->Min());
}

TEST_P(SavedView, TheTextStoreCannotBeViewed)
{
    g.UseCSV = 1;
    form->mnuSavedData_Click();
    ASSERT_EQ(1, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Vantrel cannot view a CSV formatted database. MS Excel is the best software to view this type of file.",
              testsupport::messageBoxes().shown()[0].prompt);
    // The refusal leaves the window in the live view with its menu item still checked.
    EXPECT_TRUE(form->liveView());
    EXPECT_TRUE(child<QAction>("mnuShowCurrent")->isChecked());
}

TEST_P(SavedView, FieldsAreClampedFormattedAndStored)
{
    // field is the Text2 index, typed the text entered, shown the text expected after focus
    // leaves, and name and stored the registry value and its text (null for fields that are not
    // stored); e.g. a page of 40000 samples clamps to 32000 and is stored as " 32000".
    struct Case {
        int field;
        const char *typed, *shown, *name, *stored;
    } cases[] = {
        {1, "75", "59", nullptr, nullptr},
        {2, "7", "07", nullptr, nullptr},
        {0, "14", "12", nullptr, nullptr},
        {3, "-3", "00", nullptr, nullptr},
        {4, "x", "00", nullptr, nullptr},
        {6, "1", "2", "SaveSamplesPerPage", " 2"},
        {6, "40000", "32000", "SaveSamplesPerPage", " 32000"},
        {7, "0", "2", "SaveMaxLimits", " 2"},
        {8, "0", "2", "SaveMinLimits", " 2"},
        {9, "12.5", "12.5", "SaveGraphSample", " 12"},
    };
    for (const Case &c : cases) {
        child<QLineEdit>("Text2", c.field)->setText(c.typed);
        form->Text2_LostFocus(c.field);
        EXPECT_EQ(c.shown, child<QLineEdit>("Text2", c.field)->text()) << c.field << " " << c.typed;
        if (c.name) {
            EXPECT_EQ(c.stored, stored(c.name)) << c.name;
        }
    }
    // The last value typed in each field is the one in effect: 32000 samples a page, and 12 from
    // 12.5.
    EXPECT_EQ(32000, form->savedViewValues().SaveSamplesPerPage);
    EXPECT_EQ(12, form->savedViewValues().SaveGraphSample);

    // The upper arrow of an hour showing 12 gives 13, brought back to 12.
    child<QLineEdit>("Text2", 0)->setText("12");
    child<QScrollBar>("VScroll1", 0)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("12", child<QLineEdit>("Text2", 0)->text());
    child<QLineEdit>("Text2", 1)->setText("05");
    // VScroll1 works as a spin button: moving it to 1 adds a minute and to -1 takes one away, and
    // each time it goes back to 0.
    child<QScrollBar>("VScroll1", 1)->setValue(1);
    EXPECT_EQ("06", child<QLineEdit>("Text2", 1)->text());
    child<QScrollBar>("VScroll1", 1)->setValue(-1);
    EXPECT_EQ("05", child<QLineEdit>("Text2", 1)->text());
    EXPECT_EQ(0, child<QScrollBar>("VScroll1", 1)->value());

    // The half-day marks toggle; anything else becomes AM.
    form->Label8_Click(0);
    EXPECT_EQ("PM", child<QLabel>("Label8", 0)->text());
    form->Label8_Click(0);
    EXPECT_EQ("AM", child<QLabel>("Label8", 0)->text());
    child<QLabel>("Label8", 1)->setText("?");
    form->Label8_Click(1);
    EXPECT_EQ("AM", child<QLabel>("Label8", 1)->text());

    // The chosen statistic survives a restart.
    child<QRadioButton>("Option1", 1)->click();
    EXPECT_EQ(1, form->savedViewValues().SaveGraphDisplay);
    // Stored with the same leading blank as the other numbers.
    EXPECT_EQ(" 1", stored("SaveGraphDisplay"));
}

TEST_P(SavedView, TheCalendarsStartOnToday)
{
    form->mnuSavedData_Click();
    // Entering the view sets both calendars, and the date fields that follow them, to the current
    // date.
    const QDate today = QDate::currentDate();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(today, child<Calendar>("Calendar1", int(i))->SelectDate().date()) << i;
        EXPECT_EQ(HistoryStore::SavedDateText(today), child<QLineEdit>("Text1", i)->text()) << i;
    }
}

// Every control of the saved-data view lies in its frame below the caption,
// none covers another, texts fit, and the calendars' days and captions fit
// their cells: with the default font and with larger ones.
TEST_P(SavedView, ThePanelFitsTheDesktopFont)
{
    const QFont original = QApplication::font();
    // Each pass adds this many points to the application font.
    for (const double grow : {0.0, 1.0, 3.0}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() + grow);
        QApplication::setFont(font);
        // A fresh window on each pass, so that its layout is built with that pass's font.
        frmMain view(g);
        view.mnuSavedData_Click();
        const QFontMetrics fm(view.centralWidget()->font());
        const std::string size = " +" + std::to_string(grow);
        for (int i = 0; i < 5; ++i) {
            QGroupBox *frame = control<QGroupBox>(view, "XPFrame1", i);
            // The central widget's minimum size covers every saved-view frame, so that no frame
            // can be cut off.
            EXPECT_GE(view.centralWidget()->minimumWidth(), frame->geometry().right() + 1) << i << size;
            EXPECT_GE(view.centralWidget()->minimumHeight(), frame->geometry().bottom() + 1) << i << size;
            EXPECT_GE(frame->width(), fm.horizontalAdvance(frame->title())) << i << size;
            if (i > 0) {
                EXPECT_FALSE(frame->geometry().intersects(control<QGroupBox>(view, "XPFrame1", i - 1)->geometry()))
                    << i << size;
            }
            const QList<QWidget *> parts = frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *a : parts) {
                const std::string name =
                    (a->objectName().isEmpty() ? QString("frame %1").arg(i) : a->objectName()).toStdString();
                EXPECT_TRUE(frame->rect().contains(a->geometry())) << name << size;
                // Every control starts below a line of text, where the frame's caption is drawn.
                EXPECT_GE(a->y(), fm.height()) << name << size;
                if (auto *l = qobject_cast<QLabel *>(a)) {
                    EXPECT_GE(l->width(), fm.horizontalAdvance(l->text())) << l->text().toStdString() << size;
                    EXPECT_GE(l->height(), fm.height()) << l->text().toStdString() << size;
                } else if (qobject_cast<QRadioButton *>(a) || qobject_cast<QCheckBox *>(a)) {
                    EXPECT_GE(a->width(), a->sizeHint().width()) << name << size;
                } else if (auto *button = qobject_cast<QPushButton *>(a)) {
                    // Eight pixels beyond the text leave room for the button's own margins.
                    EXPECT_GE(a->width(), fm.horizontalAdvance(button->text()) + 8) << name << size;
                }
                for (QWidget *b : parts) {
                    if (a != b) {
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << name << " / " << b->objectName().toStdString() << size;
                    }
                }
            }
        }
        for (const QLineEdit *date : {control<QLineEdit>(view, "Text1", 0), control<QLineEdit>(view, "Text1", 1)})
            EXPECT_GE(date->width(), fm.horizontalAdvance(HistoryStore::SavedDateText(QDate(2026, 12, 28))) + 8);
        for (Calendar *calendar : {control<Calendar>(view, "Calendar1", 0), control<Calendar>(view, "Calendar1", 1)}) {
            const QFontMetrics cell(calendar->DayOf(0)->font());
            // Every one of the 42 day cells must fit a two-digit day.
            for (int k = 0; k < 42; ++k) {
                const CalendarLabel *day = calendar->DayOf(k);
                EXPECT_GE(day->width(), cell.horizontalAdvance("28")) << k << size;
                EXPECT_GE(day->height(), cell.height()) << k << size;
            }
            for (int c = 0; c < 7; ++c)
                EXPECT_GE(calendar->DayOfWeek(c)->width(), cell.horizontalAdvance(calendar->DayOfWeek(c)->Caption()))
                    << c << size;
            const QFontMetrics caption(calendar->theMonth()->font());
            // The month caption must fit within the calendar with 2 pixels to spare on each side.
            EXPECT_LE(caption.horizontalAdvance(calendar->theMonth()->Caption()), calendar->width() - 4) << size;
        }
        // At the desktop's own font size the saved panel ends short of the live
        // view's frames, so the window keeps the live view's width.
        if (grow == 0.0) {
            EXPECT_LT(control<QGroupBox>(view, "XPFrame1", 4)->geometry().right(),
                      control<QGroupBox>(view, "XPFrame1", 8)->geometry().right());
        }
        // The page scroll bar runs the graph's width.
        const Graph *graph = control<Graph>(view, "Graph1");
        const QScrollBar *page = control<QScrollBar>(view, "HScroll1");
        EXPECT_EQ(graph->x(), page->x()) << size;
        EXPECT_EQ(graph->width(), page->width()) << size;
    }
    // Puts the original font back so that later tests lay out with it.
    QApplication::setFont(original);
}

} // namespace
