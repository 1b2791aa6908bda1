// The saved-data view: a period of the history picked with two calendars and
// the panel's fields, read back and paged through in the graph; and the way
// back to the live view, whose graph is rebuilt from the sample buffers.
#include "monitor/windows/main/frmMain.h"

#include "monitor/controls/calendar/Calendar.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/Statistics.h"
#include "common/FullRegistry.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "common/Misc.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr int kSavedGraphHeight = 2895; // twips: room for the page scroll bar below the graph
constexpr int kLiveGraphHeight = 3135;  // the graph's design height

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(vb::toPixels(left), vb::toPixels(top), vb::toPixels(width), vb::toPixels(height));
}

QString indexed(const char *name, int index) { return QString("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Turns a label's mouse press into a click.
class ClickFilter final : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> onClick)
        : QObject(parent)
        , onClick_(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

// The number of a numeric field: its leading number, 0 when there is none.
double number(const QLineEdit *field) { return vb::Val(field->text()); }

} // namespace

void frmMain::buildSavedData()
{
    // The panel across the window below the graph: the statistic, the start
    // and end of the period (a calendar beside the date and time fields), the
    // limits and the page settings.
    const int top = 3360;
    const int height = 2400;
    place(XPFrame1[0], 120, top, 1560, height);
    place(XPFrame1[1], 1740, top, 2640, height);
    place(XPFrame1[2], 4440, top, 2640, height);
    place(XPFrame1[3], 7140, top, 1440, height);
    place(XPFrame1[4], 8640, top, 1440, height);
    for (int i = 0; i < 4; ++i)
        place(Option1[std::size_t(i)], 90, 300 + i * 420, 1440, 300);

    auto spin = [this](QWidget *parent, int index, int left, int topTwips) {
        auto *s = new QScrollBar(Qt::Vertical, parent);
        s->setObjectName(indexed("VScroll1", index));
        // Minimum 1 and maximum -1: the upper arrow steps up.
        s->setRange(-1, 1);
        s->setInvertedAppearance(true);
        s->setPageStep(1);
        s->setValue(0);
        place(s, left, topTwips, 165, 315);
        VScroll1[std::size_t(index)] = s;
        connect(s, &QScrollBar::valueChanged, this, [this, index] { VScroll1_Change(index); });
    };
    const char *parts[] = {"Hour", "Minute", "Second"};
    for (int end = 0; end < 2; ++end) {
        QGroupBox *frame = XPFrame1[std::size_t(1 + end)];
        place(Text1[std::size_t(end)], 90, 300, 1020, 315);
        for (int part = 0; part < 3; ++part) {
            const int index = end * 3 + part;
            const int y = 720 + part * 390;
            place(Text2[std::size_t(index)], 90, y, 360, 315);
            spin(frame, index, 450, y);
            auto *caption = new QLabel(parts[part], frame);
            place(caption, 660, y + 45, 480, 225);
        }
        place(Label8[std::size_t(end)], 90, 1920, 420, 300);
        Label8[std::size_t(end)]->setCursor(Qt::PointingHandCursor);
        Label8[std::size_t(end)]->installEventFilter(new ClickFilter(this, [this, end] { Label8_Click(end); }));

        auto *calendar = new Calendar(frame, [this](const QString &text) {
            if (g_.DebugMode)
                WriteDebugLog(text);
        });
        calendar->setObjectName(indexed("Calendar1", end));
        calendar->UserControl_InitProperties();
        calendar->Move(1140, 240, 1440, 2100);
        calendar->hide();
        Calendar1[std::size_t(end)] = calendar;
        connect(calendar, &Calendar::DateClick, this, [this, end] { Calendar1_DateClick(end); });
        connect(Text1[std::size_t(end)], &QLineEdit::textChanged, this, [this, end] { Text1_Change(end); });
    }
    // Limits and page settings: a caption above each field.
    struct Row {
        int frame, index, y;
    };
    for (const Row r : {Row{3, 7, 720}, Row{3, 8, 1380}, Row{4, 6, 300}, Row{4, 9, 960}}) {
        place(Text2[std::size_t(r.index)], 90, r.y, 1020, 315);
        spin(XPFrame1[std::size_t(r.frame)], r.index, 1110, r.y);
    }
    place(Check1, 90, 300, 1260, 300);
    for (QObject *child : XPFrame1[3]->children())
        if (auto *l = qobject_cast<QLabel *>(child))
            place(l, 90, l->text().startsWith("Max") ? 495 : 1155, 1260, 225);
    for (QObject *child : XPFrame1[4]->children())
        if (auto *l = qobject_cast<QLabel *>(child); l && l != nullptr)
            place(l, 90, l->text().startsWith("Per") ? 75 : 735, 1260, 225);
    place(Command1, 90, 1680, 1260, 420);

    for (int i = 0; i < 10; ++i) {
        connect(Text2[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text2_Change(i); });
        connect(Text2[std::size_t(i)], &QLineEdit::editingFinished, this, [this, i] { Text2_LostFocus(i); });
    }
    for (int i = 0; i < 4; ++i)
        connect(Option1[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    HScroll1->setRange(0, 0);
    connect(mnuSavedData, &QAction::triggered, this, [this] { mnuSavedData_Click(); });
    connect(mnuShowCurrent, &QAction::triggered, this, [this] { mnuShowCurrent_Click(); });
}

void frmMain::writeSavedSetting(const QString &name, double value)
{
    // A value that cannot be written stays as it was; the next start reads what is there.
    WriteRegistry(HKEY_CURRENT_USER, SettingsKey(), name, vb::SignedText(value));
}

void frmMain::mnuSavedData_Click()
{
    if (g_.UseCSV != 0) {
        vb::MsgBox(QStringLiteral("Vantrel cannot view a CSV formatted database. MS Excel is the best software to "
                                  "view this type of file."),
                   vb::vbOKOnly);
        return;
    }
    SavedViewFilling = true;
    Graph1->resize(Graph1->width(), vb::toPixels(kSavedGraphHeight));
    Graph1->Clear();
    Graph1->ClearData();
    Graph1->setMax(vb::NumText(number(Text2[7])));
    Graph1->setMin(vb::NumText(number(Text2[8])));
    LiveView = false;
    mnuSavedData->setChecked(true);
    mnuShowCurrent->setChecked(false);
    HScroll1->show();
    for (int i = 0; i < 2; ++i) {
        Calendar1[std::size_t(i)]->show();
        Text1[std::size_t(i)]->setText(HistoryStore::SavedDateText(Calendar1[std::size_t(i)]->SelectDate().date()));
    }
    for (int i = 0; i < 9; ++i)
        XPFrame1[std::size_t(i)]->setVisible(i < 5);
    SavedViewFilling = false;
}

void frmMain::mnuShowCurrent_Click()
{
    Module1::Globals &m = g_;
    Graph1->resize(Graph1->width(), vb::toPixels(kLiveGraphHeight));
    Graph1->Clear();
    Graph1->ClearData();
    QString max;
    QString min;
    // The options window's fields hold the limits the user last applied; without
    // that window the stored limits are the same values.
    if (!optionsLimitFields || !optionsLimitFields(max, min)) {
        max = vb::NumText(double(m.MaxLimits));
        min = vb::NumText(double(m.MinLimits));
    }
    Graph1->setMax(vb::NumText(vb::RoundHalfEven(vb::Val(max), 1)));
    Graph1->setMin(vb::NumText(vb::RoundHalfEven(vb::Val(min), 1)));
    mnuSavedData->setChecked(false);
    mnuShowCurrent->setChecked(true);
    HScroll1->hide();
    for (Calendar *c : Calendar1)
        c->hide();
    for (int i = 0; i < 9; ++i)
        XPFrame1[std::size_t(i)]->setVisible(i >= 5);
    Graph1->setLength(100);

    // The page the tick is filling: from the last full hundred below SampleCount.
    const std::int32_t count = std::clamp<std::int32_t>(SampleCount, 0, std::max(0, m.SaveArray.lastColumn()));
    const std::int32_t first = count > 100 ? (count - 1) / 100 * 100 : 0;
    GraphArray.redim(4, count + 1, false);
    for (std::int32_t i = 0; i <= count; ++i) {
        for (std::int16_t s = 0; s < 3; ++s) {
            try {
                GraphArray.at(s, i) = Statistics::GetAvg(m, SaveGraphDisplay, m.SaveArray.at(s + 1, i), m.SaveArray,
                                                         std::int16_t(s + 1), SaveGraphSample, count, true, i);
            } catch (const std::exception &) {
                // A statistic that cannot be formed (an overflowing sum) shows as 0.
            }
        }
    }
    show();
    try {
        Graph1->DrawGraphArray(GraphArray, first, count, m.PingDisplayGraph != 0 ? 3 : 2,
                               m.AutomaticLimits ? 1 : 0);
    } catch (const std::exception &) {
        // The tick's next sample draws on; nothing to report.
    }
    LiveView = true;
}

void frmMain::Command1_Click() { GetSavedData(); }

void frmMain::GetSavedData()
{
    auto compose = [this](int end) {
        const std::size_t b = std::size_t(end) * 3;
        QString text = Text1[std::size_t(end)]->text() + " " + Text2[b]->text() + ":" + Text2[b + 1]->text() + ":" +
            Text2[b + 2]->text() + " " + Label8[std::size_t(end)]->text();
        return text.replace('.', '/');
    };
    const HistoryStore::SavedData read =
        store_.GetSavedData(compose(0), compose(1), SaveGraphDisplay, SaveGraphSample, SaveSamplesPerPage, GraphArray);
    switch (read.outcome) {
    case HistoryStore::SavedData::Outcome::Created:
        return;
    case HistoryStore::SavedData::Outcome::BadDates:
        vb::MsgBox(read.message, vb::vbOKOnly, read.title);
        return;
    case HistoryStore::SavedData::Outcome::Failed:
        vb::MsgBox(read.message, vb::vbOKOnly | vb::vbExclamation, read.title);
        return;
    case HistoryStore::SavedData::Outcome::Read:
        break;
    }
    if (read.rows > 0) {
        Graph1->setLength(read.length);
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(0, read.scrollMax);
        HScroll1->setEnabled(read.scrollEnabled);
        SavedRowCount = read.rows;
    }
    HScroll1_Change();
}

void frmMain::HScroll1_Change()
{
    const std::int32_t position = HScroll1->value();
    try {
        Graph1->DrawGraphArray(GraphArray, position, position + SaveSamplesPerPage,
                               g_.PingDisplayGraph != 0 ? 3 : 2, SaveAutomaticLimits);
    } catch (const std::out_of_range &) {
        vb::MsgBox(QStringLiteral("There are 0 Records found within the selected time range"), vb::vbOKOnly,
                   QStringLiteral("Database Error"));
    } catch (const std::exception &) {
        // The page stays as drawn so far.
    }
}

void frmMain::Calendar1_DateClick(int Index)
{
    Text1[std::size_t(Index)]->setText(HistoryStore::SavedDateText(Calendar1[std::size_t(Index)]->SelectDate().date()));
}

void frmMain::Text1_Change(int Index)
{
    if (SavedViewFilling)
        return;
    const auto date = HistoryStore::SavedDate(Text1[std::size_t(Index)]->text());
    if (!date)
        return;
    Calendar1[std::size_t(Index)]->setSelectDate(QDateTime(*date, QTime(0, 0)));
    vb::DoEvents();
}

void frmMain::Label8_Click(int Index)
{
    QLabel *mark = Label8[std::size_t(Index)];
    mark->setText(mark->text() == QLatin1String("AM") ? QStringLiteral("PM") : QStringLiteral("AM"));
}

void frmMain::Option1_Click(int Index)
{
    SaveGraphDisplay = std::int16_t(Index);
    // Kept like the view's other values, so the choice survives a restart.
    writeSavedSetting(QStringLiteral("SaveGraphDisplay"), Index);
}

void frmMain::Check1_Click()
{
    if (!mnuSavedData->isChecked())
        return;
    SaveAutomaticLimits = Check1->isChecked() ? 1 : 0;
    writeSavedSetting(QStringLiteral("SaveAutomaticLimits"), SaveAutomaticLimits);
    Graph1->setMax(vb::NumText(number(Text2[7])));
    Graph1->setMin(vb::NumText(number(Text2[8])));
}

void frmMain::Text2_Change(int Index)
{
    if (!mnuSavedData->isChecked())
        return;
    if (Index == 7)
        Graph1->setMax(vb::NumText(number(Text2[7])));
    else if (Index == 8)
        Graph1->setMin(vb::NumText(number(Text2[8])));
}

void frmMain::Text2_LostFocus(int Index)
{
    QLineEdit *field = Text2[std::size_t(Index)];
    auto clamp = [field](double low, double high) {
        const double v = number(field);
        if (v > high)
            field->setText(vb::NumText(high));
        else if (v < low)
            field->setText(vb::NumText(low));
        return number(field);
    };
    switch (Index) {
    case 0:
    case 3:
        field->setText(QString::asprintf("%02d", int(std::lround(clamp(0, 12)))));
        break;
    case 1:
    case 2:
    case 4:
    case 5:
        field->setText(QString::asprintf("%02d", int(std::lround(clamp(0, 59)))));
        break;
    case 6: {
        SaveSamplesPerPage = vb::CLng(clamp(2, 32000));
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setMaximum(std::clamp(SavedRowCount - SaveSamplesPerPage, 0, HistoryStore::MaxScroll));
        writeSavedSetting(QStringLiteral("SaveSamplesPerPage"), SaveSamplesPerPage);
        break;
    }
    case 7:
        SaveMaxLimits = float(clamp(2, 32000));
        writeSavedSetting(QStringLiteral("SaveMaxLimits"), SaveMaxLimits);
        break;
    case 8:
        SaveMinLimits = float(clamp(2, 32000));
        writeSavedSetting(QStringLiteral("SaveMinLimits"), SaveMinLimits);
        break;
    case 9:
        SaveGraphSample = vb::CInt(clamp(2, 32000));
        writeSavedSetting(QStringLiteral("SaveGraphSample"), SaveGraphSample);
        break;
    default:
        break;
    }
}

void frmMain::VScroll1_Change(int Index)
{
    QScrollBar *spin = VScroll1[std::size_t(Index)];
    QLineEdit *field = Text2[std::size_t(Index)];
    field->setText(vb::NumText(number(field) + spin->value()));
    spin->setValue(0);
    Text2_LostFocus(Index);
}
