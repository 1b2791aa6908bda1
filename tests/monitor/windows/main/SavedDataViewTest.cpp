#include "tests/monitor/windows/main/FakeNetwork.h"
#include "monitor/controls/calendar/Calendar.h"
#include "monitor/controls/calendar/CalendarLabel.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Module1.h"
#include "monitor/windows/main/frmMain.h"
#include "common/FullRegistry.h"
#include "monitor/core/HistoryStore.h"
#include "platform/files/Paths.h"
#include "platform/jet/Engine.h"
#include "platform/runtime/MsgBox.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {

const QDateTime Stamp(QDate(2026, 12, 15), QTime(14, 5, 0));

class SavedDataView : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        g.UseCSV = std::int16_t(GetParam());
        g.AutomaticLimits = true;
        g.MaxLimits = 100;
        form = std::make_unique<frmMain>(g);
        form->SaveGraphDisplay = 3;
        form->SaveGraphSample = 10;
        form->SaveSamplesPerPage = 500;
        form->SaveAutomaticLimits = 1;
        form->mnuShowCurrent->setChecked(true);
        form->LiveView = true;
    }
    void TearDown() override
    {
        form.reset();
        QLocale::setDefault(QLocale::system());
        jet::Engine::setInstance(nullptr);
    }
    QString stored(const QString &name) { return ReadRegistry(HKEY_CURRENT_USER, SettingsKey(), name, "<none>"); }

    // Stores `samples` rows 2 s apart from Stamp, with Down 1000 + n.
    void history(int samples)
    {
        g.SaveArray.redim(4, samples + 1, false);
        g.SaveDateArray.assign(samples + 1, QDateTime());
        g.SavePerSecondArray.assign(samples + 1, 0.5f);
        for (int n = 1; n <= samples; ++n) {
            g.SaveDateArray[n] = Stamp.addSecs(2 * (n - 1));
            g.SaveArray.at(1, n) = 1000 + n;
            g.SaveArray.at(2, n) = n;
        }
        std::int32_t count = samples;
        form->store().SaveToDatabase(count);
        ASSERT_EQ(0, count);
    }
    void period(const QString &startDate, const QStringList &start, const QString &startMark, const QString &endDate,
                const QStringList &end, const QString &endMark)
    {
        form->Text1[0]->setText(startDate);
        form->Text1[1]->setText(endDate);
        for (int i = 0; i < 3; ++i) {
            form->Text2[std::size_t(i)]->setText(start[i]);
            form->Text2[std::size_t(3 + i)]->setText(end[i]);
        }
        form->Label8[0]->setText(startMark);
        form->Label8[1]->setText(endMark);
    }
    // The download values the graph holds, oldest first.
    std::vector<int> shownDownloads() const
    {
        std::vector<int> v;
        const GraphData &d = form->Graph1->data();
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
    form->SaveSamplesPerPage = 4;
    // Samples 3 to 12 (2:05:04 PM to 2:05:22 PM).
    period("12/15/2026", {"02", "05", "03"}, "PM", "12/15/2026", {"2", "5", "23"}, "PM");
    form->Command1_Click();
    EXPECT_TRUE(testsupport::messageBoxes().shown().isEmpty());
    EXPECT_EQ(10, form->SavedRowCount);
    EXPECT_EQ(4, form->Graph1->Length());
    EXPECT_TRUE(form->HScroll1->isEnabled());
    EXPECT_EQ(6, form->HScroll1->maximum());
    EXPECT_EQ(4, form->HScroll1->pageStep()); // a click beside the thumb turns a page
    // A page is the samples from the position to position + page length; column 0 holds no statistic.
    EXPECT_EQ((std::vector<int>{0, 1004, 1005, 1006, 1007}), shownDownloads());
    form->HScroll1->setValue(3);
    EXPECT_EQ((std::vector<int>{1006, 1007, 1008, 1009, 1010}), shownDownloads());
    form->HScroll1->setValue(6);
    EXPECT_EQ((std::vector<int>{1009, 1010, 1011, 1012, 0}), shownDownloads());
    // Go again: the period is shown from its first page.
    form->Command1_Click();
    EXPECT_EQ(0, form->HScroll1->value());
    EXPECT_EQ((std::vector<int>{0, 1004, 1005, 1006, 1007}), shownDownloads());

    // Back to the live view: the graph is rebuilt from the buffers.
    form->SampleCount = 0;
    form->mnuShowCurrent_Click();
    EXPECT_TRUE(form->LiveView);
    EXPECT_EQ(100, form->Graph1->Length());
}

TEST_P(SavedDataView, AWrongPeriodShowsTheDateMessageAndReadsNothing)
{
    history(5);
    g.UseCSV = 0;
    form->mnuSavedData_Click();
    g.UseCSV = std::int16_t(GetParam());
    period("12/15/2026", {"02", "05", "00"}, "PM", "12/15/2026", {"02", "05", "00"}, "AM");
    form->Command1_Click();
    ASSERT_EQ(1, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Start saved data must be a valid date and time, before End saved data",
              testsupport::messageBoxes().shown()[0].prompt);
    EXPECT_EQ("Date and Time Error", testsupport::messageBoxes().shown()[0].title);
    EXPECT_EQ(0, form->SavedRowCount);
}

// Rows the history holds but cannot read are left out of the graph, and a
// message says how many once the page is drawn.
TEST_P(SavedDataView, RowsLeftOutOfThePeriodAreCountedOnceThePageIsShown)
{
    history(5); // 2:05:00 PM to 2:05:08 PM
    const QDateTime between = Stamp.addSecs(3);
    if (g.UseCSV) {
        QFile f(winpath::toHost(HistoryStore::TextPath()));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QLocale().toString(between, "M/d/yyyy h:mm:ss AP").toLatin1() + ",0.5,4294967346,0,0\r\n");
    } else {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(winpath::toHost(HistoryStore::DatabasePath())).constData(), &db),
                  SQLITE_OK);
        const QByteArray sql = "INSERT INTO Backup (DateTime, SamplesPerSecond, Down, Up, Ping) VALUES ('" +
                               between.toString("yyyy-MM-ddTHH:mm:ss").toLatin1() + "', 0.5, 4294967346, 0, 0)";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    g.UseCSV = 0;
    form->mnuSavedData_Click();
    g.UseCSV = std::int16_t(GetParam());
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
    auto boxes = std::make_shared<RecordingBoxes>([&] { whileOpen = shownDownloads(); });
    auto previous = vb::MessageBoxService::setInstance(boxes);
    form->Command1_Click();
    vb::MessageBoxService::setInstance(previous);

    ASSERT_EQ(1, boxes->shown.size());
    EXPECT_EQ("1 saved sample could not be read (a damaged entry or a value out of range) and was left out.",
              boxes->shown[0].prompt);
    EXPECT_EQ(vb::vbOKOnly | vb::vbInformation, boxes->shown[0].buttons);
    EXPECT_EQ(5, form->SavedRowCount);
    EXPECT_EQ((std::vector<int>{0, 1002, 1003, 1004, 1005, 0}), whileOpen) << "the page is drawn first";
}

INSTANTIATE_TEST_SUITE_P(BothStores, SavedDataView, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Text" : "Database"; });

using SavedView = SavedDataView;
INSTANTIATE_TEST_SUITE_P(Database, SavedView, ::testing::Values(0));

TEST_P(SavedView, SwitchingShowsEachViewsControls)
{
    form->Text2[7]->setText("250");
    form->Text2[8]->setText("5");
    form->Calendar1[0]->setSelectDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    form->mnuSavedData_Click();
    EXPECT_FALSE(form->LiveView);
    EXPECT_TRUE(form->mnuSavedData->isChecked());
    EXPECT_FALSE(form->mnuShowCurrent->isChecked());
    EXPECT_EQ("250", form->Graph1->Max());
    EXPECT_EQ("5", form->Graph1->Min());
    EXPECT_EQ("12/14/2026", form->Text1[0]->text());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i < 5, !form->XPFrame1[std::size_t(i)]->isHidden()) << i;
    EXPECT_FALSE(form->HScroll1->isHidden());
    EXPECT_FALSE(form->Calendar1[1]->isHidden());
    EXPECT_TRUE(shownDownloads().empty()); // nothing until Go

    // The calendars and date fields follow each other; a text that is no date leaves the calendar.
    form->Text1[1]->setText("1/31/2027");
    EXPECT_EQ(QDate(2027, 1, 31), form->Calendar1[1]->SelectDate().date());
    form->Text1[1]->setText("no date");
    EXPECT_EQ(QDate(2027, 1, 31), form->Calendar1[1]->SelectDate().date());
    // Limits typed in the saved view move the scale at once.
    form->Text2[7]->setText("300");
    EXPECT_EQ("300", form->Graph1->Max());

    // Live view: the options window's limits, or the stored ones without it.
    g.AutomaticLimits = false;
    g.SaveArray.redim(4, 301, false);
    for (int i = 1; i <= 300; ++i)
        g.SaveArray.at(1, i) = i;
    // The page the tick is filling: from the last full hundred below the sample count.
    struct Case {
        std::int32_t count, first;
    } cases[] = {{250, 200}, {200, 100}, {80, 0}};
    for (const Case &c : cases) {
        form->SampleCount = c.count;
        form->mnuSavedData_Click();
        form->mnuShowCurrent_Click();
        const auto shown = shownDownloads();
        ASSERT_EQ(std::size_t(c.count - c.first + 1), shown.size()) << c.count;
        EXPECT_EQ(c.first, shown.front()) << c.count;
        EXPECT_EQ(c.count, shown.back()) << c.count;
    }
    EXPECT_TRUE(form->LiveView);
    EXPECT_EQ("100", form->Graph1->Max());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i >= 5, !form->XPFrame1[std::size_t(i)]->isHidden()) << i;
    EXPECT_TRUE(form->HScroll1->isHidden());
    EXPECT_TRUE(form->Calendar1[0]->isHidden());
    form->optionsLimitFields = [](QString &max, QString &min) {
        max = "250.04";
        min = "4.96";
        return true;
    };
    form->mnuShowCurrent_Click();
    EXPECT_EQ("250", form->Graph1->Max());
    EXPECT_EQ("5", form->Graph1->Min());
}

TEST_P(SavedView, TheTextStoreCannotBeViewed)
{
    g.UseCSV = 1;
    form->mnuSavedData_Click();
    ASSERT_EQ(1, testsupport::messageBoxes().shown().size());
    EXPECT_EQ("Vantrel cannot view a CSV formatted database. MS Excel is the best software to view this type of file.",
              testsupport::messageBoxes().shown()[0].prompt);
    EXPECT_TRUE(form->LiveView);
    EXPECT_TRUE(form->mnuShowCurrent->isChecked());
}

TEST_P(SavedView, FieldsAreClampedFormattedAndStored)
{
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
        form->Text2[std::size_t(c.field)]->setText(c.typed);
        form->Text2_LostFocus(c.field);
        EXPECT_EQ(c.shown, form->Text2[std::size_t(c.field)]->text()) << c.field << " " << c.typed;
        if (c.name) {
            EXPECT_EQ(c.stored, stored(c.name)) << c.name;
        }
    }
    EXPECT_EQ(32000, form->SaveSamplesPerPage);
    EXPECT_EQ(12, form->SaveGraphSample);

    // The upper arrow of an hour showing 12 gives 13, brought back to 12.
    form->Text2[0]->setText("12");
    form->VScroll1[0]->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("12", form->Text2[0]->text());
    form->Text2[1]->setText("05");
    form->VScroll1[1]->setValue(1);
    EXPECT_EQ("06", form->Text2[1]->text());
    form->VScroll1[1]->setValue(-1);
    EXPECT_EQ("05", form->Text2[1]->text());
    EXPECT_EQ(0, form->VScroll1[1]->value());

    // The half-day marks toggle; anything else becomes AM.
    form->Label8_Click(0);
    EXPECT_EQ("PM", form->Label8[0]->text());
    form->Label8_Click(0);
    EXPECT_EQ("AM", form->Label8[0]->text());
    form->Label8[1]->setText("?");
    form->Label8_Click(1);
    EXPECT_EQ("AM", form->Label8[1]->text());

    // The chosen statistic survives a restart.
    form->Option1[1]->click();
    EXPECT_EQ(1, form->SaveGraphDisplay);
    EXPECT_EQ(" 1", stored("SaveGraphDisplay"));
}

TEST_P(SavedView, TheCalendarsStartOnToday)
{
    form->mnuSavedData_Click();
    const QDate today = QDate::currentDate();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(today, form->Calendar1[i]->SelectDate().date()) << i;
        EXPECT_EQ(HistoryStore::SavedDateText(today), form->Text1[i]->text()) << i;
    }
}

// Every control of the saved-data view lies in its frame below the caption,
// none covers another, texts fit, and the calendars' days and captions fit
// their cells: with the default font and with larger ones.
TEST_P(SavedView, ThePanelFitsTheDesktopFont)
{
    const QFont original = QApplication::font();
    for (const double grow : {0.0, 1.0, 3.0}) {
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() + grow);
        QApplication::setFont(font);
        frmMain view(g);
        view.mnuSavedData_Click();
        const QFontMetrics fm(view.centralWidget()->font());
        const std::string size = " +" + std::to_string(grow);
        for (int i = 0; i < 5; ++i) {
            QGroupBox *frame = view.XPFrame1[std::size_t(i)];
            EXPECT_GE(view.centralWidget()->minimumWidth(), frame->geometry().right() + 1) << i << size;
            EXPECT_GE(view.centralWidget()->minimumHeight(), frame->geometry().bottom() + 1) << i << size;
            EXPECT_GE(frame->width(), fm.horizontalAdvance(frame->title())) << i << size;
            if (i > 0) {
                EXPECT_FALSE(frame->geometry().intersects(view.XPFrame1[std::size_t(i - 1)]->geometry())) << i << size;
            }
            const QList<QWidget *> parts = frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *a : parts) {
                const std::string name = (a->objectName().isEmpty() ? QString("frame %1").arg(i) : a->objectName()).toStdString();
                EXPECT_TRUE(frame->rect().contains(a->geometry())) << name << size;
                EXPECT_GE(a->y(), fm.height()) << name << size;
                if (auto *l = qobject_cast<QLabel *>(a)) {
                    EXPECT_GE(l->width(), fm.horizontalAdvance(l->text())) << l->text().toStdString() << size;
                    EXPECT_GE(l->height(), fm.height()) << l->text().toStdString() << size;
                } else if (qobject_cast<QRadioButton *>(a) || qobject_cast<QCheckBox *>(a)) {
                    EXPECT_GE(a->width(), a->sizeHint().width()) << name << size;
                } else if (auto *button = qobject_cast<QPushButton *>(a)) {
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
        for (const QLineEdit *date : view.Text1)
            EXPECT_GE(date->width(), fm.horizontalAdvance(HistoryStore::SavedDateText(QDate(2026, 12, 28))) + 8);
        for (Calendar *calendar : view.Calendar1) {
            const QFontMetrics cell(calendar->DayOf(0)->font());
            for (int k = 0; k < 42; ++k) {
                const CalendarLabel *day = calendar->DayOf(k);
                EXPECT_GE(day->width(), cell.horizontalAdvance("28")) << k << size;
                EXPECT_GE(day->height(), cell.height()) << k << size;
            }
            for (int c = 0; c < 7; ++c)
                EXPECT_GE(calendar->DayOfWeek(c)->width(), cell.horizontalAdvance(calendar->DayOfWeek(c)->Caption()))
                    << c << size;
            const QFontMetrics caption(calendar->theMonth()->font());
            EXPECT_LE(caption.horizontalAdvance(calendar->theMonth()->Caption()), calendar->width() - 4) << size;
        }
        // At the desktop's own font size the saved panel ends short of the live
        // view's frames, so the window keeps the live view's width.
        if (grow == 0.0) {
            EXPECT_LT(view.XPFrame1[4]->geometry().right(), view.XPFrame1[8]->geometry().right());
        }
        // The page scroll bar runs the graph's width.
        EXPECT_EQ(view.Graph1->x(), view.HScroll1->x()) << size;
        EXPECT_EQ(view.Graph1->width(), view.HScroll1->width()) << size;
    }
    QApplication::setFont(original);
}

} // namespace
