// The saved-data view: a period of the history picked with two calendars and
// the panel's fields, read back and paged through in the graph; and the way
// back to the live view, whose graph is rebuilt from the sample buffers.
#include "monitor/windows/main/FormDesign.h"
#include "monitor/windows/main/frmMain.h"

#include "common/Misc.h"
#include "monitor/controls/calendar/Calendar.h"
#include "monitor/controls/graph/Graph.h"
#include "monitor/core/SettingsTable.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr int kSavedGraphHeight = 2895; // twips: room for the page scroll bar below the graph
constexpr int kLiveGraphHeight = 3135;  // the graph's design height

using formdesign::indexed;

// Turns a label's mouse press into a click.
class ClickFilter final : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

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
    // and end of the period (the date and time fields beside a calendar), the
    // limits and the page settings. fitSavedViewToFont places everything.
    auto spin = [this](QWidget *parent, int index) {
        auto *s = new QScrollBar(Qt::Vertical, parent);
        s->setObjectName(indexed("VScroll1", index));
        // Minimum 1 and maximum -1: the upper arrow steps up.
        s->setRange(-1, 1);
        s->setInvertedAppearance(true);
        s->setPageStep(1);
        s->setValue(0);
        VScroll1[std::size_t(index)] = s;
        connect(s, &QScrollBar::valueChanged, this, [this, index] { VScroll1_Change(index); });
    };
    const char *parts[] = {"Hour", "Minute", "Second"};
    for (int end = 0; end < 2; ++end) {
        QGroupBox *frame = XPFrame1[std::size_t(1 + end)];
        for (int part = 0; part < 3; ++part) {
            spin(frame, end * 3 + part);
            new QLabel(parts[part], frame);
        }
        Label8[std::size_t(end)]->setCursor(Qt::PointingHandCursor);
        Label8[std::size_t(end)]->installEventFilter(new ClickFilter(this, [this, end] { Label8_Click(end); }));

        auto *calendar = new Calendar(frame, [this](const QString &text) {
            if (g_.DebugMode)
                WriteDebugLog(text);
        });
        calendar->setObjectName(indexed("Calendar1", end));
        // A calendar placed on a window starts on today, whatever its design data held.
        calendar->UserControl_ReadProperties(vb::PropertyBag{});
        calendar->hide();
        Calendar1[std::size_t(end)] = calendar;
        connect(calendar, &Calendar::DateClick, this, [this, end] { Calendar1_DateClick(end); });
        connect(Text1[std::size_t(end)], &QLineEdit::textChanged, this, [this, end] { Text1_Change(end); });
    }
    for (const int index : {6, 7, 8, 9})
        spin(Text2[std::size_t(index)]->parentWidget(), index);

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
    fitSavedViewToFont();
}

namespace {

// The calendar's extent in twips for its fonts: every day number fits its
// cell (and so do the weekday captions, which are words from 2355 twips on),
// the widest month caption fits the width, and a row holds a line of text.
// Never smaller than the 2055 x 2355 twips the view was designed with.
QSizeF calendarExtent(const Calendar &calendar)
{
    const QFontMetrics cell(calendar.DayOf(0)->font());
    const QFontMetrics caption(calendar.theMonth()->font());
    const auto widest = [](const QFontMetrics &fm, const QStringList &texts) {
        int w = 0;
        for (const QString &t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    // A cell is (width - 15) / 7 less three pixels wide (the gap between cells).
    const auto widthFor = [](int cellPixels) {
        return double(7 * (vb::toTwips(cellPixels + 1) + 3 * vb::TwipsPerPixelX) + 15 + 7 * vb::TwipsPerPixelX);
    };
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    double width = std::max(2055.0, widthFor(widest(cell, days)));
    if (width >= 2355)
        width = std::max(width, widthFor(widest(cell, {"Sun", "Mon", "Tue", "W", "Th", "F", "Sat"})));
    const QLocale locale;
    QStringList captions;
    for (int m = 1; m <= 12; ++m)
        captions << locale.monthName(m, QLocale::LongFormat) + " 28, 2026"
                 << locale.standaloneMonthName(m, QLocale::LongFormat) + " 2026";
    // The caption is centred on the control's width, from 30 twips in.
    width = std::max(width, double(vb::toTwips(widest(caption, captions) + 6)) + 30);
    // A row is (height - 570) / 7 less three pixels high.
    const double height = std::max(2355.0, 7.0 * (vb::toTwips(cell.height() + 1) + 3 * vb::TwipsPerPixelY) + 570 + 15);
    return {width, height};
}

} // namespace

void frmMain::fitSavedViewToFont()
{
    // Everything in pixels, from the desktop's font: each frame's contents
    // below its caption, fields as wide as the longest text they take, the
    // frames side by side below the graph as wide as their contents.
    QWidget *client = centralWidget();
    const QFontMetrics fm(client->font());
    const int pad = 6;
    const int top = fm.height() + 4;
    const int editHeight = std::max(Text2[0]->sizeHint().height(), fm.height() + 6);
    const int pitch = editHeight + 4;
    const int spinWidth = vb::toPixels(165) + 1;
    const auto textWidth = [&fm](std::initializer_list<QString> texts) {
        int w = 0;
        for (const QString &t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w + 4;
    };
    // A line edit's frame and margins around its text.
    const auto fieldWidth = [&](std::initializer_list<QString> texts) { return textWidth(texts) + 12; };
    const auto captionOf = [](QGroupBox *frame, const QString &text) {
        for (QLabel *l : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->text() == text)
                return l;
        return static_cast<QLabel *>(nullptr);
    };
    const auto fieldWithSpin = [&](int index, int x, int y, int width) {
        Text2[std::size_t(index)]->setGeometry(x, y, width, editHeight);
        VScroll1[std::size_t(index)]->setGeometry(x + width, y, spinWidth, editHeight);
    };
    std::array<QSize, 5> extent{};

    // The statistic.
    {
        int y = top;
        int w = 0;
        for (QRadioButton *option : Option1) {
            const QSize hint = option->sizeHint();
            option->setGeometry(pad, y, hint.width(), std::max(hint.height(), editHeight));
            w = std::max(w, hint.width());
            y += pitch;
        }
        extent[0] = QSize(std::max(pad + w + pad, textWidth({XPFrame1[0]->title()}) + pad), y + pad);
    }

    // The two ends of the period: date, hour, minute, second and half-day, then the calendar.
    const QDate widestDays[] = {QDate(2026, 12, 28), QDate(2026, 9, 28), QDate(2026, 2, 28)};
    const int dateWidth =
        fieldWidth({HistoryStore::SavedDateText(widestDays[0]), HistoryStore::SavedDateText(widestDays[1]),
                    HistoryStore::SavedDateText(widestDays[2])});
    const int clockWidth = fieldWidth({"00", "88"});
    const int partWidth = textWidth({"Hour", "Minute", "Second"});
    const int column = std::max(dateWidth, clockWidth + spinWidth + 4 + partWidth);
    for (int end = 0; end < 2; ++end) {
        QGroupBox *frame = XPFrame1[std::size_t(1 + end)];
        Text1[std::size_t(end)]->setGeometry(pad, top, dateWidth, editHeight);
        const char *parts[] = {"Hour", "Minute", "Second"};
        for (int part = 0; part < 3; ++part) {
            const int y = top + (part + 1) * pitch;
            fieldWithSpin(end * 3 + part, pad, y, clockWidth);
            if (QLabel *caption = captionOf(frame, parts[part]))
                caption->setGeometry(pad + clockWidth + spinWidth + 4, y, partWidth, editHeight);
        }
        Label8[std::size_t(end)]->setGeometry(pad, top + 4 * pitch, textWidth({"AM", "PM"}) + 4, editHeight);
        Calendar *calendar = Calendar1[std::size_t(end)];
        const QSizeF size = calendarExtent(*calendar);
        const int left = pad + column + 4;
        calendar->Move(float(vb::toTwips(left)), float(vb::toTwips(top)), float(size.width()), float(size.height()));
        extent[std::size_t(1 + end)] =
            QSize(left + calendar->width() + pad,
                  std::max(top + calendar->height(), Label8[std::size_t(end)]->geometry().bottom() + 1) + pad);
    }

    // Limits, then the page settings and Go: a caption above each field.
    const int numberWidth = fieldWidth({"32000"});
    const auto stack = [&](int frameIndex, QWidget *first, std::initializer_list<std::pair<QString, int>> rows) {
        QGroupBox *frame = XPFrame1[std::size_t(frameIndex)];
        int y = top;
        int w = numberWidth + spinWidth;
        if (first) {
            const QSize hint = first->sizeHint();
            first->setGeometry(pad, y, hint.width(), std::max(hint.height(), editHeight));
            w = std::max(w, hint.width());
            y += pitch;
        }
        for (const auto &[text, index] : rows) {
            if (QLabel *caption = captionOf(frame, text)) {
                caption->setGeometry(pad, y, textWidth({text}), fm.height());
                w = std::max(w, caption->width());
            }
            y += fm.height() + 2;
            fieldWithSpin(index, pad, y, numberWidth);
            y += pitch + 2;
        }
        return std::pair{w, y};
    };
    {
        const auto [w, y] = stack(3, Check1, {{"Maximum:", 7}, {"Minimum:", 8}});
        extent[3] = QSize(std::max(pad + w + pad, textWidth({XPFrame1[3]->title()}) + pad), y + pad);
    }
    {
        auto [w, y] = stack(4, nullptr, {{"Per page:", 6}, {"Window:", 9}});
        // "Go" needs less than a push button's usual width: the button spans the fields.
        const QSize hint = Command1->sizeHint();
        w = std::max(w, fm.horizontalAdvance(Command1->text()) + 16);
        Command1->setGeometry(pad, y + 4, w, hint.height());
        extent[4] = QSize(std::max(pad + w + pad, textWidth({XPFrame1[4]->title()}) + pad),
                          Command1->geometry().bottom() + 1 + pad);
    }

    // The frames side by side, as high as the live view's frames or higher;
    // the live frames take the same height, so the window does not change
    // size between the views.
    int frameHeight = XPFrame1[5]->height();
    for (const QSize &e : extent)
        frameHeight = std::max(frameHeight, e.height());
    const int frameTop = XPFrame1[5]->y();
    int x = vb::toPixels(120);
    for (int i = 0; i < 5; ++i) {
        XPFrame1[std::size_t(i)]->setGeometry(x, frameTop, extent[std::size_t(i)].width(), frameHeight);
        x += extent[std::size_t(i)].width() + 4;
    }
    const int savedRight = x - 4;
    for (int i = 5; i < 9; ++i)
        XPFrame1[std::size_t(i)]->resize(XPFrame1[std::size_t(i)]->width(), frameHeight);
    // The information frame reaches as far right as the saved panel.
    QGroupBox *info = XPFrame1[8];
    info->resize(std::max(info->width(), savedRight - info->x()), frameHeight);
    const int right = std::max(savedRight, info->geometry().right() + 1);

    // The graph spans the frames, and the page scroll bar spans the graph.
    Graph1->resize(std::max(Graph1->width(), right - Graph1->x()), Graph1->height());
    HScroll1->setGeometry(Graph1->x(), HScroll1->y(), Graph1->width(), HScroll1->height());

    const int clientWidth = std::max(client->minimumWidth(), right + vb::toPixels(120));
    const int clientHeight = std::max(client->minimumHeight(), frameTop + frameHeight + vb::toPixels(120));
    client->setMinimumSize(clientWidth, clientHeight);
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    resize(std::max(width(), clientWidth), std::max(height(), clientHeight + menuHeight));
}

void frmMain::writeSavedSetting(const Settings::Value &setting, double value)
{
    Settings::Write(setting, vb::SignedText(value));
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
    if (!readOptionsLimitFields(max, min)) {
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
    Graph1->setLength(Sampler::LiveGraphPoints);

    // The page the tick is filling, rebuilt from the sample buffers.
    const Sampler::LiveGraphPage page =
        sampler_.RebuildLiveGraph(GraphArray, savedView_.SaveGraphDisplay, savedView_.SaveGraphSample);
    show();
    try {
        Graph1->DrawGraphArray(GraphArray, page.first, page.last, m.PingDisplayGraph != 0 ? 3 : 2,
                               m.AutomaticLimits ? 1 : 0);
    } catch (const std::exception &) {
        // The tick's next sample draws on; nothing to report.
    }
    LiveView = true;
}

frmMain::SavedViewValues frmMain::savedViewValues() const { return savedView_; }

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
        sampler_.store().GetSavedData(compose(0), compose(1), savedView_.SaveGraphDisplay, savedView_.SaveGraphSample,
                                      savedView_.SaveSamplesPerPage, GraphArray);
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
        // A new period is shown from its start, wherever the last one was left.
        HScroll1->setValue(0);
        HScroll1->setEnabled(read.scrollEnabled);
        setPageSteps();
        savedView_.SavedRowCount = read.rows;
    }
    HScroll1_Change();
    // Entries left out of the period are told once the rest is shown.
    if (!read.message.isEmpty())
        vb::MsgBox(read.message, vb::vbOKOnly | vb::vbInformation, read.title);
}

void frmMain::setPageSteps()
{
    // A click beside the thumb turns one page, an arrow a tenth of a page.
    const std::int32_t page = std::max<std::int32_t>(1, savedView_.SaveSamplesPerPage);
    HScroll1->setPageStep(page);
    HScroll1->setSingleStep(std::max<std::int32_t>(1, page / 10));
}

void frmMain::HScroll1_Change()
{
    const std::int32_t position = HScroll1->value();
    try {
        Graph1->DrawGraphArray(GraphArray, position, position + savedView_.SaveSamplesPerPage,
                               g_.PingDisplayGraph != 0 ? 3 : 2, savedView_.SaveAutomaticLimits);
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
    savedView_.SaveGraphDisplay = std::int16_t(Index);
    // Kept like the view's other values, so the choice survives a restart.
    writeSavedSetting(Settings::SaveGraphDisplay, Index);
}

void frmMain::Check1_Click()
{
    if (!mnuSavedData->isChecked())
        return;
    savedView_.SaveAutomaticLimits = Check1->isChecked() ? 1 : 0;
    writeSavedSetting(Settings::SaveAutomaticLimits, savedView_.SaveAutomaticLimits);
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
        savedView_.SaveSamplesPerPage = vb::CLng(clamp(2, 32000));
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setMaximum(
            std::clamp(savedView_.SavedRowCount - savedView_.SaveSamplesPerPage, 0, HistoryStore::MaxScroll));
        setPageSteps();
        writeSavedSetting(Settings::SaveSamplesPerPage, savedView_.SaveSamplesPerPage);
        break;
    }
    case 7:
        savedView_.SaveMaxLimits = float(clamp(2, 32000));
        writeSavedSetting(Settings::SaveMaxLimits, savedView_.SaveMaxLimits);
        break;
    case 8:
        savedView_.SaveMinLimits = float(clamp(2, 32000));
        writeSavedSetting(Settings::SaveMinLimits, savedView_.SaveMinLimits);
        break;
    case 9:
        savedView_.SaveGraphSample = vb::CInt(clamp(2, 32000));
        writeSavedSetting(Settings::SaveGraphSample, savedView_.SaveGraphSample);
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
