/*
 * Checks how the Graph control loads its properties from a vb::PropertyBag and saves them back,
 * which names its setters report through PropertyChanged, how BackColor reaches the child
 * pictures, and which child widgets raise mouse events. Most tests build the graph through the
 * fixture's makeGraph, which calls ReadProperties, sizes the control in pixels and shows it. The
 * values checked there are the ones ReadProperties leaves behind. The first test instead calls
 * InitProperties on a graph that is never shown, and its defaults differ from the reading ones.
 */
#include "GraphTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace graphtest;

namespace {

using GraphPropertiesTest = GraphFixture;

// A graph given only InitProperties gets its property defaults but no pens and no point arrays, so
// Add throws instead of drawing. WriteProperties stores just the Caption key for it, which means
// every other value counts as nothing to store.
TEST_F(GraphPropertiesTest, AFreshGraphStoresOnlyItsCaption)
{
    Graph fresh;
    fresh.InitProperties();
    EXPECT_EQ(fresh.Cursors(), 2);
    EXPECT_EQ(fresh.Length(), 100);
    EXPECT_EQ(fresh.Max(), "100");
    EXPECT_EQ(fresh.Min(), "0");
    EXPECT_EQ(fresh.CursorColor(1), 0xFF00);
    EXPECT_EQ(fresh.data().LeftMargin, 500);
    EXPECT_TRUE(fresh.data().Ready);
    EXPECT_TRUE(fresh.data().Pens.empty());
    EXPECT_EQ(fresh.Caption(), "Transfer Speed");
    // Without point arrays an Add fails instead of drawing.
    EXPECT_THROW(fresh.Add({1, 2}), std::out_of_range);

    vb::PropertyBag bag;
    fresh.WriteProperties(bag);
    EXPECT_EQ(bag.values().keys(), QStringList{"Caption"});
    EXPECT_EQ(bag.ReadProperty("Caption").toString(), "Transfer Speed");
}

TEST_F(GraphPropertiesTest, LoadingWithoutStoredValuesUsesTheReadingDefaults)
{
    // An empty bag leaves every value at its reading default. The two scale labels show Max and
    // Min. Points gets Length * 2 + 1 slots: 201 for Length 100 here, and 101 for Length 50 in the
    // round-trip test.
    makeGraph({});
    EXPECT_EQ(graph->BackColor(), 0);
    EXPECT_EQ(graph->ForeColor(), 0xFF00);
    EXPECT_TRUE(graph->Enabled());
    EXPECT_EQ(graph->BorderStyle(), 1);
    EXPECT_EQ(graph->Caption(), "Transfer Spped");
    EXPECT_EQ(graph->Length(), 100);
    EXPECT_EQ(graph->Max(), "100");
    EXPECT_EQ(graph->Min(), "0");
    EXPECT_EQ(graph->Cursors(), 2);
    EXPECT_EQ(graph->CursorColor(0), 0xFF00);
    EXPECT_EQ(label("Label2(0)")->text(), "100");
    EXPECT_EQ(label("Label2(1)")->text(), "0");
    const GraphData &d = graph->data();
    EXPECT_EQ(d.Points.slots(), 201);
    EXPECT_EQ(d.Pens.size(), 2u);
    EXPECT_TRUE(d.Ready);
}

TEST_F(GraphPropertiesTest, StoredPropertiesRoundTrip)
{
    // The bag has no CursorColor1, so series 1 keeps the green default 0xFF00. Max is given as a
    // number and Min as text, and both read back as strings.
    const vb::PropertyBag stored{{"BackColor", 0x112233},
                                 {"ForeColor", 0x00FFFF},
                                 {"Enabled", false},
                                 {"BorderStyle", 0},
                                 {"Caption", "Speed"},
                                 {"Length", 50},
                                 {"Max", 400},
                                 {"Min", "-20"},
                                 {"Cursors", 3},
                                 {"CursorColor0", 0xFF},
                                 {"CursorColor2", 0xFF00FF}};
    makeGraph(stored);
    EXPECT_EQ(graph->BackColor(), 0x112233);
    // BackColor reaches page 1 and Picture3(0) as well as the control itself.
    EXPECT_EQ(page(1)->BackColor(), 0x112233);
    EXPECT_EQ(picture("Picture3(0)")->BackColor(), 0x112233);
    EXPECT_FALSE(graph->Enabled());
    EXPECT_EQ(graph->BorderStyle(), 0);
    EXPECT_EQ(graph->Min(), "-20");
    EXPECT_EQ(graph->Max(), "400");
    EXPECT_EQ(graph->CursorColor(1), 0xFF00);
    EXPECT_EQ(graph->CursorColor(2), 0xFF00FF);
    EXPECT_EQ(graph->data().Points.slots(), 101);

    vb::PropertyBag written;
    graph->WriteProperties(written);
    QMap<QString, QVariant> expected = stored.values();
    expected.remove("CursorColor1");
    // Values are compared through toString, so the integer -20 written for Min matches the text
    // "-20".
    expected["Min"] = -20;
    EXPECT_EQ(written.values().keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(written.ReadProperty(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

TEST_F(GraphPropertiesTest, TheWindowTextBackgroundIsNotStoredAndLoadsBlack)
{
    makeGraph({{"BackColor", 0x00FFFF}});
    // The value 0x80000008 set here is left out by WriteProperties. Reloading that bag therefore
    // falls back to the reading default of black.
    graph->setBackColor(std::int32_t(0x80000008u));
    vb::PropertyBag bag;
    graph->WriteProperties(bag);
    EXPECT_FALSE(bag.contains("BackColor"));
    makeGraph(bag);
    EXPECT_EQ(graph->BackColor(), 0);
    // Masking with 0xFFFFFF drops the alpha byte of the QRgb, so only the colour is compared.
    EXPECT_EQ(page(0)->grab().toImage().pixel(3, 3) & 0xFFFFFF, 0u);
}

TEST_F(GraphPropertiesTest, SettersReportTheirStoredNamesExceptCursors)
{
    makeGraph();
    QStringList names;
    QObject::connect(graph.get(), &Graph::PropertyChanged, [&](const QString &name) { names << name; });
    graph->setBackColor(1);
    graph->setForeColor(2);
    graph->setEnabled(true);
    graph->setBorderStyle(0);
    graph->setCaption("x");
    graph->setLength(20);
    graph->setMax("90");
    graph->setMin("1");
    graph->setCursors(3);
    graph->setCursorColor(2, 5);
    // setCursors raises no PropertyChanged, while setCursorColor reports the indexed name, here
    // "CursorColor2".
    EXPECT_EQ(names, (QStringList{"BackColor", "ForeColor", "Enabled", "BorderStyle", "Caption", "Length", "Max", "Min",
                                  "CursorColor2"}));
    // A border style of 2 throws invalid_argument.
    EXPECT_THROW(graph->setBorderStyle(2), std::invalid_argument);
}

TEST_F(GraphPropertiesTest, BackColorColoursEverySurfaceAndClearsThePages)
{
    makeGraph();
    addConstant(4, 50);
    // Setting BackColor recolours all five pictures and wipes the lines already drawn on page 0.
    // Colours are &HBBGGRR, so 0xFF0000 reads back from Picture1 as qRgb(0, 0, 255).
    graph->setBackColor(0xFF0000);
    for (const char *name : {"Picture1", "Picture2(0)", "Picture2(1)", "Picture3(0)", "Picture3(1)"})
        EXPECT_EQ(picture(name)->BackColor(), 0xFF0000) << name;
    EXPECT_EQ(drawnPixels(0), 0);
    EXPECT_EQ(picture("Picture1")->grab().toImage().pixel(picture("Picture1")->width() - 2, 2), qRgb(0, 0, 255));
}

TEST_F(GraphPropertiesTest, MouseEventsComeOnlyFromTheUncoveredBackground)
{
    // Events report button 2 for the right button and shift 1 for Shift, with coordinates in twips
    // at 15 per pixel. The pixel spot (300, 3) therefore arrives as (4500, 45).
    makeGraph({}, 600, 300);
    struct Event {
        QString kind;
        int button;
        int shift;
        float x;
        float y;
    };
    std::vector<Event> events;
    auto record = [&](const char *kind) {
        return [&events, kind](std::int16_t &b, std::int16_t &s, float &x, float &y) {
            events.push_back({kind, b, s, x, y});
        };
    };
    QObject::connect(graph.get(), &Graph::MouseDown, record("down"));
    QObject::connect(graph.get(), &Graph::MouseUp, record("up"));
    int clicks = 0;
    int doubles = 0;
    QObject::connect(graph.get(), &Graph::Click, [&] { ++clicks; });
    QObject::connect(graph.get(), &Graph::DblClick, [&] { ++doubles; });

    GraphPicture *background = picture("Picture1");
    const QPoint spot(300, 3); // above the pages, right of the caption's start
    QTest::mouseClick(background, Qt::RightButton, Qt::ShiftModifier, spot);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "down");
    EXPECT_EQ(events[0].button, 2);
    EXPECT_EQ(events[0].shift, 1);
    EXPECT_FLOAT_EQ(events[0].x, 300 * 15);
    EXPECT_FLOAT_EQ(events[0].y, 3 * 15);
    EXPECT_EQ(events[1].kind, "up");
    EXPECT_EQ(clicks, 1);

    QTest::mouseDClick(background, Qt::LeftButton, Qt::NoModifier, spot);
    EXPECT_EQ(doubles, 1);

    events.clear();
    clicks = 0;
    // A page, Picture3(0) and Label4 each cover the background, and clicks on them raise no
    // control events.
    QTest::mouseClick(page(0), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(picture("Picture3(0)"), Qt::LeftButton, Qt::NoModifier, QPoint(2, 100));
    QTest::mouseClick(label("Label4"), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(clicks, 0);
}

} // namespace
