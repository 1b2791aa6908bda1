/*
 * The wizard window that both installs and uninstalls: the constructor builds every widget at
 * design positions in twips, with two sets of five page frames (install and uninstall) and a 50 ms
 * timer that shows whichever page CurrentStep names. Form_Load reads the command line to choose a
 * rename pass, uninstall mode or install mode, reads the setup description and fills the captions;
 * an uninstaller started from the installation folder hands over to a copy of itself in the temp
 * folder. Next runs InstallStep or UninstallStep for the current step and advances CurrentStep
 * only when that step accepts, and the timer then swaps the frames. Finish and Cancel reach
 * Unload, which closes the window and calls End, which sets ended_, withdraws this run's close
 * request and ends the program.
 */
#include "setup/frmWizard.h"

#include "common/Maker.h"
#include "common/Misc.h"
#include "common/RunKey.h"
#include "controls/xp_progressbar/Xp_ProgressBarSetup.h"
#include "platform/files/Paths.h"
#include "platform/files/PendingMoves.h"
#include "platform/files/SafeWrite.h"
#include "platform/runtime/App.h"
#include "platform/runtime/MsgBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/widgets/Screen.h"
#include "platform/runtime/widgets/SessionEnd.h"
#include "platform/shell/FolderBrowser.h"
#include "platform/shell/ShellExecute.h"
#include "setup/FreeSpace.h"
#include "setup/FullRegistry.h"
#include "setup/KnownFolders.h"
#include "setup/PathRules.h"
#include "setup/modMyWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace setup {

namespace {

// The Windows line break, used to split the multi-line captions and the message texts.
const QString kCRLF = QStringLiteral("\r\n");

// Design positions are twips.
void place(QWidget *widget, int left, int top, int width, int height)
{
    // Each of the four twip figures is converted on its own, and the geometry is relative to the
    // widget's parent.
    widget->setGeometry(vb::toPixels(left), vb::toPixels(top), vb::toPixels(width), vb::toPixels(height));
}

// The widget belongs to its parent, which deletes it; the object name lets it be found by name,
// e.g. "Label3(8)" for a member of an array.
template <typename T> T *make(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// Labels wrap unless told otherwise and sit at the top left of their box, so a caption longer than
// its box grows downwards.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width, int height,
              bool wrap = true)
{
    QLabel *l = make<QLabel>(parent, name);
    // Product texts from the description are shown as written, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(caption);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(l, left, top, width, height);
    return l;
}

// Names an array member the way the form's controls are named: indexed("Label3", 8) gives
// "Label3(8)".
QString indexed(const char *name, int index) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index); }

// Without autoFillBackground a plain QWidget does not paint its Window colour, and the palette
// change would show nothing.
void setWhite(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The product banner on the left of every page.
QPixmap bannerPicture(int width, int height)
{
    // A new pixmap's contents are undefined; the gradient fill below covers all of it before
    // anything else is drawn.
    QPixmap picture(width, height);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(18, 52, 112));
    sky.setColorAt(1, QColor(64, 132, 214));
    p.fillRect(picture.rect(), sky);
    // A rising graph of download and upload rates.
    const int base = height - 40;
    QPainterPath down;
    QPainterPath up;
    down.moveTo(16, base);
    up.moveTo(16, base);
    const int heightsDown[] = {30, 44, 38, 70, 64, 96, 88, 120, 112, 150};
    const int heightsUp[] = {12, 20, 16, 30, 26, 40, 34, 48, 44, 60};
    // Nine gaps for ten points, so the last point lands at most at width - 16: for a width of 300,
    // step is 268 / 9 = 29 and the last x is 16 + 261 = 277.
    const int step = (width - 32) / 9;
    for (int i = 0; i < 10; ++i) {
        down.lineTo(16 + i * step, base - heightsDown[i]);
        up.lineTo(16 + i * step, base - heightsUp[i]);
    }
    p.setPen(QPen(QColor(120, 230, 120), 3));
    p.drawPath(down);
    p.setPen(QPen(QColor(255, 196, 64), 3));
    p.drawPath(up);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(16, base, width - 16, base);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("MS Sans Serif"), 20, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(16, 20, width - 32, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelmora"));
    QFont subtitle(QStringLiteral("MS Sans Serif"), 10);
    p.setFont(subtitle);
    p.drawText(QRect(16, 60, width - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Bandwidth tools"));
    return picture;
}

// The picture of the finish pages: a tick in a circle.
QPixmap finishPicture(int size)
{
    QPixmap picture(size, size);
    // Transparent, so the corners outside the circle show the page behind the picture.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(64, 132, 214));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, size - 4, size - 4);
    // The pen width and every tick point are fractions of the size, so the tick scales with the
    // picture.
    p.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(size * 0.28, size * 0.52);
    tick.lineTo(size * 0.44, size * 0.68);
    tick.lineTo(size * 0.74, size * 0.34);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return picture;
}

Xp_ProgressBarSetup *progressBar(QWidget *parent, const QString &name, int style, int left, int top, int width,
                                 int height)
{
    // Both progress bars of a page and the step bar are made here; the caller picks Segmented or
    // Continuous.
    auto *bar = make<Xp_ProgressBarSetup>(parent, name);
    bar->setProgressLook(1);
    bar->setStyle(style);
    place(bar, left, top, width, height);
    return bar;
}

QString licenceText()
{
    // Shown read-only on the agreement page; Next stays disabled there until Check1 is ticked.
    return QStringLiteral(
        "KELMORA SOFTWARE LICENCE AGREEMENT\n\n"
        "Please read this agreement carefully before you install the software. By ticking the box below and "
        "installing the software you agree to its terms.\n\n"
        "1. Licence. Kelmora grants you a non-exclusive licence to install and use the software on the computers "
        "that you own or control.\n\n"
        "2. Restrictions. You may not sell, rent or lease the software, and you may not remove the copyright "
        "notices from it. You may give unchanged copies of the installation package to others.\n\n"
        "3. Your data. The software measures your network connection and keeps its history on your computer. It "
        "sends data to Kelmora only when you ask it to look for a newer version or when you send feedback.\n\n"
        "4. No warranty. The software is provided \"as is\", without warranty of any kind. Kelmora does not "
        "warrant that it is free of errors or that it will meet your needs.\n\n"
        "5. Limitation of liability. In no event shall Kelmora be liable for any damages arising out of the use "
        "of or inability to use the software, even if Kelmora has been advised of the possibility of such "
        "damages.\n\n"
        "6. Termination. This licence ends when you remove the software from your computers or break its "
        "terms.\n");
}

// FileCopy: the destination is replaced by an exact copy of the source, and
// so is a link at the destination's name (what it names stays as it was).
bool FileCopy(const QString &source, const QString &destination)
{
    // An empty result from winpath::toHost means the path has no host form; then nothing is
    // touched and the copy fails, as it does when the source is not an existing regular file.
    const QString from = winpath::toHost(source);
    const QString to = winpath::toHost(destination);
    if (from.isEmpty() || to.isEmpty() || !QFileInfo(from).isFile())
        return false;
    // hostio::copyFile takes file names in the local 8-bit encoding.
    return hostio::copyFile(QFile::encodeName(from), QFile::encodeName(to));
}

} // namespace

// g_ is a reference: the globals must outlive the form, as in main, which creates them before the
// form.
frmWizard::frmWizard(modMyWizard::Globals &globals, QWidget *parent) : QWidget(parent), g_(globals)
{
    setObjectName(QStringLiteral("frmWizard"));
    setWindowTitle(QStringLiteral("Installation Wizard"));
    // The window keeps the design size in twips and cannot be resized, so the fixed design
    // positions of the pages always fit.
    setFixedSize(vb::toPixels(9510), vb::toPixels(5340));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // All pages exist before the timer starts, since tmrStep_Timer indexes the frame arrays.
    buildPages();

    // Every page change goes through this timer: code only sets CurrentStep, and within one tick
    // the matching frame is shown.
    tmrStep.setInterval(50);
    tmrStep.setEnabled(true);
    tmrStep.onTimer = [this] { tmrStep_Timer(); };
}

frmWizard::~frmWizard() = default;

void frmWizard::buildPages()
{
    // PictureBox covers the form above the buttons; the banner fills its left part and the page
    // frames sit to the right at 4480 twips.
    PictureBox = make<QWidget>(this, QStringLiteral("PictureBox"));
    setWhite(PictureBox);
    place(PictureBox, 0, 0, 9540, 4575);
    auto *banner = make<QLabel>(PictureBox, QStringLiteral("imgBanner"));
    place(banner, 0, 0, 4400, 4575);
    banner->setPixmap(bannerPicture(banner->width(), banner->height()));

    // Ten frames share one place and all start hidden; only tmrStep_Timer makes one visible.
    for (int i = 0; i < 5; ++i) {
        frmStep[i] = make<QFrame>(PictureBox, indexed("frmStep", i));
        frmUnStep[i] = make<QFrame>(PictureBox, indexed("frmUnStep", i));
        for (QFrame *frame : {frmStep[i], frmUnStep[i]}) {
            frame->setFrameShape(QFrame::NoFrame);
            setWhite(frame);
            place(frame, 4480, 0, 5224, 4215);
            frame->hide();
        }
    }
    buildInstallPages();
    buildUninstallPages();

    // The step bar lies below the pages on the form itself; its maximum is set to LastStep in
    // Form_Load.
    barSteps = progressBar(this, QStringLiteral("barSteps"), Xp_ProgressBarSetup::Segmented, 120, 4200, 9315, 255);
    barSteps->setValue(0);

    cmdBack = make<QPushButton>(this, QStringLiteral("cmdBack"));
    cmdBack->setText(QStringLiteral("< Back"));
    place(cmdBack, 4140, 4800, 1095, 375);
    cmdNext = make<QPushButton>(this, QStringLiteral("cmdNext"));
    cmdNext->setText(QStringLiteral("Next >"));
    cmdNext->setDefault(true);
    place(cmdNext, 5340, 4800, 1095, 375);
    cmdCancel = make<QPushButton>(this, QStringLiteral("cmdCancel"));
    cmdCancel->setText(QStringLiteral("Cancel"));
    place(cmdCancel, 6900, 4800, 1095, 375);
    cmdHelp = make<QPushButton>(this, QStringLiteral("cmdHelp"));
    cmdHelp->setText(QStringLiteral("Help"));
    place(cmdHelp, 8100, 4800, 1095, 375);

    // The buttons reach the form only through these handlers; Next and Back just move CurrentStep,
    // the timer does the rest.
    connect(cmdNext, &QPushButton::clicked, this, &frmWizard::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmWizard::cmdBack_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWizard::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmWizard::cmdHelp_Click);
}

QWidget *frmWizard::pageCanvas(QFrame *frame)
{
    // Every page gets a white canvas of the frame's full size under the same object name, so the
    // name alone does not tell pages apart.
    auto *canvas = make<QWidget>(frame, QStringLiteral("Picture200"));
    setWhite(canvas);
    place(canvas, 0, 0, 5224, 4215);
    return canvas;
}

void frmWizard::buildInstallPages()
{
    const QFont heading(QStringLiteral("MS Sans Serif"), 18);

    // Welcome.
    QWidget *page = pageCanvas(frmStep[0]);
    lblHeader = label(page, QStringLiteral("lblHeader"), QString(), 120, 120, 4860, 1500);
    lblHeader->setFont(heading);
    lblStep0_Text0 = label(page, QStringLiteral("lblStep0_Text0"), QString(), 120, 1700, 4860, 1900);
    cmbInstallationType = make<QComboBox>(page, QStringLiteral("cmbInstallationType"));
    place(cmbInstallationType, 120, 3660, 4860, 315);
    // activated fires on a choice by the user only; cmbInstallationType_Click does nothing with
    // it.
    connect(cmbInstallationType, &QComboBox::activated, this, &frmWizard::cmbInstallationType_Click);

    // Agreement.
    page = pageCanvas(frmStep[1]);
    Label3[8] = label(page, indexed("Label3", 8),
                      QStringLiteral("To continue the installation you must agree to the terms and conditions for this "
                                     "product:"),
                      120, 120, 4860, 600);
    Text1 = make<QPlainTextEdit>(page, QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setPlainText(licenceText());
    place(Text1, 120, 780, 4860, 2700);
    Check1 = make<QCheckBox>(page, QStringLiteral("Check1"));
    Check1->setText(QStringLiteral("I AGREE to the terms and conditions for this product"));
    place(Check1, 120, 3600, 4860, 375);
    // Next is enabled only while the agreement is ticked.
    connect(Check1, &QCheckBox::toggled, this, &frmWizard::Check1_Click);

    // Installation folder.
    page = pageCanvas(frmStep[2]);
    lblStep1_Text1 = label(page, QStringLiteral("lblStep1_Text1"), QString(), 120, 120, 4860, 435);
    XPFrame2 = make<QGroupBox>(page, QStringLiteral("XPFrame2"));
    XPFrame2->setTitle(QStringLiteral("Drive Information"));
    place(XPFrame2, 120, 600, 4860, 1335);
    Drive1 = make<QComboBox>(XPFrame2, QStringLiteral("Drive1"));
    // The drives are added before the signal is connected, so filling the list does not call
    // Drive1_Change; Form_Load calls it once itself.
    Drive1->addItems(winpath::drives());
    place(Drive1, 120, 300, 4620, 315);
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmWizard::Drive1_Change);
    Label3[0] =
        label(XPFrame2, indexed("Label3", 0), QStringLiteral("Available free space:"), 120, 720, 2700, 255, false);
    Label3[2] = label(XPFrame2, indexed("Label3", 2), QString(), 2700, 720, 2040, 255, false);
    // Values are right-aligned against the group's right edge, which fitCaption keeps when it
    // moves a value's left edge.
    Label3[2]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label3[1] =
        label(XPFrame2, indexed("Label3", 1), QStringLiteral("Required free space:"), 120, 1000, 2700, 255, false);
    Label3[3] = label(XPFrame2, indexed("Label3", 3), QString(), 2700, 1000, 2040, 255, false);
    Label3[3]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    XPFrame1 = make<QGroupBox>(page, QStringLiteral("XPFrame1"));
    XPFrame1->setTitle(QStringLiteral("Installation Directory"));
    place(XPFrame1, 120, 2040, 4860, 795);
    txtInstallDirectory = make<QLineEdit>(XPFrame1, QStringLiteral("txtInstallDirectory"));
    place(txtInstallDirectory, 120, 330, 4020, 330);
    Command1 = make<QPushButton>(XPFrame1, QStringLiteral("Command1"));
    Command1->setText(QStringLiteral("..."));
    place(Command1, 4200, 315, 540, 360);
    connect(Command1, &QPushButton::clicked, this, &frmWizard::Command1_Click);
    Label3[7] =
        label(page, indexed("Label3", 7), QStringLiteral("Required space for C: drive:"), 120, 2940, 3000, 255, false);
    Label3[5] = label(page, indexed("Label3", 5), QString(), 3120, 2940, 1740, 255, false);
    Label3[5]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label3[6] = label(page, indexed("Label3", 6), QStringLiteral("Required space for installation drive:"), 120, 3220,
                      3000, 255, false);
    Label3[4] = label(page, indexed("Label3", 4), QString(), 3120, 3220, 1740, 255, false);
    Label3[4]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Pairs with fixed captions are fitted once here; Label3[0] and Label3[2] are fitted in
    // Drive1_Change, where their caption changes.
    fitCaption(Label3[7], Label3[5]);
    fitCaption(Label3[6], Label3[4]);
    fitCaption(Label3[1], Label3[3]);
    Label3[11] = label(page, indexed("Label3", 11), QString(), 120, 3560, 4860, 255, false);
    lblStep1_Text2 = label(page, QStringLiteral("lblStep1_Text2"), QString(), 120, 3840, 4860, 255, false);

    // Copying.
    buildProgressPage(frmStep[3], 9, QStringLiteral("Copying file:"), 10, QStringLiteral("Xp_ProgressBar1"),
                      QStringLiteral("Xp_ProgressBar2"), Xp_ProgressBar1, Xp_ProgressBar2);
    // The total bar is stored with the maximum 99: 99 and above show it full.
    Xp_ProgressBar2->setMax(99);

    // Finish.
    page = pageCanvas(frmStep[4]);
    Label1[0] = label(page, indexed("Label1", 0), QString(), 120, 240, 4860, 900);
    Label1[1] = label(page, indexed("Label1", 1), QStringLiteral("And finally .."), 120, 1200, 4860, 600);
    // Check2[0] to Check2[2], one below the other 375 twips apart, in this order.
    const char *options[] = {"Run Program", "Show Help", "Create a desktop icon"};
    for (int i = 0; i < 3; ++i) {
        Check2[i] = make<QCheckBox>(page, indexed("Check2", i));
        Check2[i]->setText(QString::fromLatin1(options[i]));
        place(Check2[i], 360, 1920 + i * 375, 4620, 315);
    }
    Image1 = make<QLabel>(page, QStringLiteral("Image1"));
    place(Image1, 4200, 3240, 720, 720);
    Image1->setPixmap(finishPicture(Image1->width()));
}

void frmWizard::buildUninstallPages()
{
    const QFont heading(QStringLiteral("MS Sans Serif"), 18);

    // Welcome.
    QWidget *page = pageCanvas(frmUnStep[0]);
    lblUnHeader = label(page, QStringLiteral("lblUnHeader"), QString(), 120, 120, 4860, 1500);
    lblUnHeader->setFont(heading);
    lblUnStep0_Text0 = label(page, QStringLiteral("lblUnStep0_Text0"), QString(), 120, 1700, 4860, 2300);

    // Feedback.
    page = pageCanvas(frmUnStep[1]);
    Label3[14] = label(page, indexed("Label3", 14),
                       QStringLiteral("Thank you for trying our product. Please let us know why you are uninstalling "
                                      "our product. This information will help us make our products to suit your "
                                      "needs. Please be as descriptive as possible:"),
                       120, 60, 4860, 1020);
    // Text2 takes the reason and Text3 the email address; Feedback reads both, with Option1[0] as
    // the answer to the updates question.
    Text2 = make<QPlainTextEdit>(page, QStringLiteral("Text2"));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(Text2, 120, 1120, 4860, 1140);
    Label2 = label(page, QStringLiteral("Label2"), QStringLiteral("Email Address"), 120, 2400, 1320, 255, false);
    Text3 = make<QLineEdit>(page, QStringLiteral("Text3"));
    place(Text3, 1440, 2360, 3420, 315);
    Label4 = label(page, QStringLiteral("Label4"), QStringLiteral("Would you like to be notified of product updates?"),
                   120, 2800, 4860, 255, false);
    const char *answers[] = {"Yes", "No"};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = make<QRadioButton>(page, indexed("Option1", i));
        Option1[i]->setText(QString::fromLatin1(answers[i]));
        place(Option1[i], 360 + i * 1200, 3060, 1080, 315);
    }
    // The two radio buttons share a parent, so they are exclusive; Yes starts chosen.
    Option1[0]->setChecked(true);
    const char *links[] = {"Click Here to browse through our Frequently Asked Questions.", "Privacy Policy"};
    for (int i = 0; i < 2; ++i) {
        Label5[i] =
            label(page, indexed("Label5", i), QString::fromLatin1(links[i]), 120, 3480 + i * 300, 4860, 255, false);
        QPalette palette = Label5[i]->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        Label5[i]->setPalette(palette);
        QFont font = Label5[i]->font();
        font.setUnderline(true);
        Label5[i]->setFont(font);
        Label5[i]->setCursor(Qt::PointingHandCursor);
        // adjustSize first gives the link its one-line width, which the check below compares with
        // the page width.
        Label5[i]->adjustSize();
        // A font wider than the design's wraps the link inside the page
        // rather than cutting it off; the next link moves down to make room.
        const int pageWidth = vb::toPixels(4860);
        if (Label5[i]->width() > pageWidth) {
            Label5[i]->setWordWrap(true);
            Label5[i]->resize(pageWidth, Label5[i]->heightForWidth(pageWidth));
        }
        if (i == 1)
            Label5[1]->move(Label5[1]->x(), std::max(Label5[1]->y(), Label5[0]->geometry().bottom() + 4));
        // Labels have no click signal: eventFilter turns a left-button release on either link into
        // Label5_Click.
        Label5[i]->installEventFilter(this);
    }

    // Nothing of its own: the removal runs while the next page shows.
    pageCanvas(frmUnStep[2]);

    // Removing.
    buildProgressPage(frmUnStep[3], 13, QStringLiteral("Removing file:"), 12, QStringLiteral("Xp_ProgressBar3"),
                      QStringLiteral("Xp_ProgressBar4"), Xp_ProgressBar3, Xp_ProgressBar4);

    // Completion.
    page = pageCanvas(frmUnStep[4]);
    Label1[3] =
        label(page, indexed("Label1", 3), QStringLiteral("Thank you for trying our products!"), 120, 240, 4860, 900);
    // Label1[2] gets the product's name in Form_Load, once the description has been read.
    Label1[2] = label(page, indexed("Label1", 2), QString(), 120, 1200, 4860, 900);
    Image2 = make<QLabel>(page, QStringLiteral("Image2"));
    place(Image2, 4200, 3240, 720, 720);
    Image2->setPixmap(finishPicture(Image2->width()));
}

void frmWizard::buildProgressPage(QFrame *frame, int captionIndex, const QString &caption, int totalIndex,
                                  const QString &fileBarName, const QString &totalBarName,
                                  Xp_ProgressBarSetup *&fileBar, Xp_ProgressBarSetup *&totalBar)
{
    // The bars are returned through the reference parameters, so the form's own bar members point
    // at the widgets made here; the captions go into Label3 at the two indices given.
    QWidget *page = pageCanvas(frame);
    Label3[captionIndex] = label(page, indexed("Label3", captionIndex), caption, 120, 600, 4860, 600);
    fileBar = progressBar(page, fileBarName, Xp_ProgressBarSetup::Continuous, 120, 1260, 4860, 255);
    fileBar->setValue(0);
    Label3[totalIndex] = label(page, indexed("Label3", totalIndex), QStringLiteral("Total progress 1 of 30:"), 120,
                               1860, 4860, 255, false);
    totalBar = progressBar(page, totalBarName, Xp_ProgressBarSetup::Continuous, 120, 2160, 4860, 255);
    totalBar->setValue(0);
}

// Example: caption at x = 8, 200 pixels wide, needing 230; value from 208 to 323. The caption
// grows to 230, the value's left moves to max(208, 8 + 230) = 238, and its width becomes 323 - 238
// + 1 = 86, keeping the right edge. A caption that needs less is not shrunk, and the value width
// never goes below 0.
void frmWizard::fitCaption(QLabel *caption, QLabel *value)
{
    // The design widths suit the design font; another font may need more room,
    // which the right-aligned value beside the caption gives up.
    const int needed = caption->fontMetrics().horizontalAdvance(caption->text()) + 2;
    const QRect valueBox = value->geometry();
    const int rightEdge = valueBox.right();
    const int width = std::max(needed, caption->width());
    caption->resize(width, caption->height());
    const int left = std::max(valueBox.left(), caption->x() + width);
    value->setGeometry(left, valueBox.y(), std::max(rightEdge - left + 1, 0), valueBox.height());
}

// UninstallMode must be set before the timer shows a page; Form_Load sets it first thing after the
// session-end hook and the pending moves.
const std::array<QFrame *, 5> &frmWizard::frames() const { return UninstallMode ? frmUnStep : frmStep; }

void frmWizard::centre()
{
    // Centred in twips, as the screen size is given in twips; frameGeometry counts the window's
    // frame, so the whole window is centred.
    const int widthTwips = vb::toTwips(frameGeometry().width());
    const int heightTwips = vb::toTwips(frameGeometry().height());
    move(vb::toPixels((vb::ScreenWidth() - widthTwips) / 2), vb::toPixels((vb::ScreenHeight() - heightTwips) / 2));
}

void frmWizard::Form_Load()
{
    // Logging off, shutting down or a signal ends the wizard as Cancel does at
    // whatever point it is; the boxes on the screen are closed as declined first.
    vb::onSessionEnd(this, [this] {
        if (!ended_)
            cmdCancel_Click();
    });
    // This system's restart: replacements that waited for it happen now.
    winfile::RunPendingMoves();
    SetupDir = vb::App::Path();
    // The command line is upper-cased, so the switches match in any case and anywhere in it; a
    // rename pass returns before any page is set up.
    const QString command = vb::Command().toUpper();
    UninstallMode = command.contains(QLatin1String("UNINSTALL"));
    if (command.contains(QLatin1String("RENAME"))) {
        RenamePass();
        return;
    }

    // ShownStep starts apart from CurrentStep, so the first timer tick shows page 0 (and hides
    // page 4, which is hidden already).
    LastStep = 4;
    ShownStep = LastStep;
    CurrentStep = 0;
    barSteps->setMax(LastStep);

    if (UninstallMode) {
        setWindowTitle(QStringLiteral("Uninstallation Wizard"));
        // When the description cannot be read the load stops here and FormLoaded stays false.
        if (!modMyWizard::ReadSetupDat(*this, g_))
            return;
        // With no installation folder in the registry, the default folder under "C:\Program
        // Files\" is compared instead.
        const QString installed =
            FullRegistry::ReadRegistry(HKEY_LOCAL_MACHINE, ProductSettingsKey(g_.ProductName),
                                       SetupKeys::InstallDirectory, "C:\\Program Files\\" + g_.ProductName);
        // The uninstaller runs from the folder it is about to empty: a copy in the temp folder
        // does the removal and this run ends. The strings are compared exactly as they stand.
        if (installed == SetupDir) {
            RelocateUninstaller();
            return;
        }
        centre();
        lblUnHeader->setText("Welcome to the" + kCRLF + " Kelmora " + g_.ProductName + kCRLF + "Uninstall Wizard");
        lblUnStep0_Text0->setText("This wizard will help you to uninstall " + g_.ProductName + " from your machine." +
                                  kCRLF + kCRLF + g_.ProductDescription + kCRLF + kCRLF +
                                  "If you are sure you want to REMOVE " + g_.ProductName +
                                  " from your computer then press Next >");
        Label1[2]->setText("The removal of " + g_.ProductName + " is complete.");
    } else {
        if (!modMyWizard::ReadSetupDat(*this, g_))
            return;
        // The window is centred only after the description has been read.
        centre();
        lblHeader->setText("Welcome to the" + kCRLF + " Kelmora " + g_.ProductName + kCRLF + "Setup Wizard");
        lblStep0_Text0->setText("This wizard will help you to install the newest release of " + g_.ProductName +
                                " on your machine." + kCRLF + kCRLF + g_.ProductDescription + kCRLF + kCRLF +
                                "Please choose your Installation-Type:");
        lblStep1_Text1->setText("Please select the location you wish to install " + g_.ProductName + ".");
        // Called while FormLoaded is still false, so it fills the space labels for the selected
        // drive and leaves the folder field alone.
        Drive1_Change();
        Label3[11]->setText("Your current Operating System is " + g_.WindowsVersionName);
    }
    // From here on a change of drive also rewrites the installation folder.
    FormLoaded = true;
}

void frmWizard::RenamePass()
{
    const QString companyKey = CompanyKey();
    // The record lists replacements as "from=to" items joined by "|"; with no value the default is
    // empty and the loop finds nothing to do.
    const QString record = FullRegistry::ReadRegistry(HKEY_CURRENT_USER, companyKey, SetupKeys::Rename, QString());
    // A relative name for the one scratch copy that each replacement reuses in turn.
    const QString scratch = QStringLiteral("Temp.tmp");
    for (const QString &item : record.split('|')) {
        const QStringList paths = item.split('=');
        // An item without "=" is skipped; parts after a second "=" are ignored.
        if (paths.size() < 2)
            continue;
        const QString &from = paths.at(0);
        const QString &to = paths.at(1);
        // Exactly the two files named, and only where the setup installs.
        if (!PathRules::IsOnDriveC(from) || !PathRules::IsOnDriveC(to)) {
            vb::MsgBox("The pending replacement \"" + item +
                           "\" was skipped: it must name two files on drive C:, without \"..\" or wildcards.",
                       vb::vbExclamation + vb::vbOKOnly);
            continue;
        }
        // Without a copy of the new file the old one is left alone.
        if (!FileCopy(from, scratch))
            continue;
        // Both files are deleted only once the new file has a copy, and the destination is then
        // filled from that copy.
        PathRules::DeleteFile(from);
        PathRules::DeleteFile(to);
        // The scratch copy stays when it cannot be put in place, so the file is not lost.
        if (FileCopy(scratch, to))
            QFile::remove(winpath::toHost(scratch));
    }
    // The record and the run entry are deleted whatever became of each item, so the pass runs
    // once; End then ends the program without showing the wizard.
    FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, companyKey, SetupKeys::Rename);
    FullRegistry::DeleteRegistry(HKEY_CURRENT_USER, RunKey, SetupKeys::KLRename);
    End();
}

void frmWizard::RelocateUninstaller()
{
    // Copies the running program and Setup.dat to the temp folder, starts the copy there with
    // /Uninstall and ends this run, whose folder can then be emptied.
    const QString title = modMyWizard::SetupDatMessageTitle();
    const QString temp = SPECIAL_FOLDERS::GetTempDir();
    const QString program = vb::App::EXEName() + ".exe";
    const QString copies[2][2] = {{SetupDir + "\\" + program, temp + program},
                                  {SetupDir + "\\Setup.dat", temp + "Setup.dat"}};
    // Without a temp folder the names alone would be the current folder's
    // files, which may be the installation's own: nothing is deleted then.
    if (!temp.isEmpty()) {
        // Copies left by an earlier run are deleted first.
        SafeKill(temp + "Setup.exe");
        SafeKill(temp + "Setup.dat");
    }
    for (const auto &copy : copies) {
        // An empty temp folder is caught in the loop too, so the failure box names the first file
        // and nothing is copied.
        if (temp.isEmpty() || !FileCopy(copy[0], copy[1])) {
            vb::MsgBox("The Uninstallation Wizard could not copy " + copy[0] + " to the temporary folder " + temp +
                           "." + kCRLF + kCRLF + "Nothing has been removed.",
                       vb::vbCritical + vb::vbOKOnly, title);
            End();
            return;
        }
    }
    // ShellExecute reports success with a value above 32; 32 or less means the copy did not start.
    if (ShellExecuteA(this, QStringLiteral("Open"), temp + "Setup.exe", QStringLiteral("/Uninstall"), temp,
                      SW_SHOWNORMAL) <= 32) {
        vb::MsgBox("The Uninstallation Wizard could not start its copy " + temp + "Setup.exe." + kCRLF + kCRLF +
                       "Nothing has been removed.",
                   vb::vbCritical + vb::vbOKOnly, title);
    }
    // Whether or not the copy started, this run ends here.
    End();
}

void frmWizard::tmrStep_Timer()
{
    // Nothing to do when the page is already shown or CurrentStep lies outside 0 to LastStep:
    // after Finish CurrentStep is LastStep + 1 and is ignored here.
    if (CurrentStep == ShownStep || CurrentStep > LastStep || CurrentStep < 0)
        return;
    const std::array<QFrame *, 5> &pages = frames();
    QFrame *current = pages[CurrentStep];
    current->setVisible(true);
    if (ShownStep >= 0 && ShownStep < 5) {
        QFrame *shown = pages[ShownStep];
        shown->setVisible(false);
        // The page left is shrunk as well as hidden; the new page is put back at its design place
        // below.
        shown->setGeometry(0, 0, 1, 1);
    }
    place(current, 4480, 0, 5224, 4215);
    current->setVisible(true);
    ShownStep = CurrentStep;
    // The last page's Next reads Finish; Back is hidden and disabled on the first page, which
    // keeps CurrentStep from going below 0.
    cmdNext->setText(CurrentStep == LastStep ? QStringLiteral("Finish") : QStringLiteral("Next >"));
    cmdBack->setVisible(CurrentStep != 0);
    cmdBack->setEnabled(CurrentStep != 0);
    barSteps->setValue(CurrentStep);
    // Counted from 1: on CurrentStep 2 of LastStep 4 the title ends "(Step 3 of 5)".
    setWindowTitle(QString(UninstallMode ? "Uninstallation Wizard (Step " : "Installation Wizard (Step ") +
                   QString::number(CurrentStep + 1) + " of " + QString::number(LastStep + 1) + ")");
}

void frmWizard::cmdNext_Click()
{
    // The step handler returns true when its step is accepted; false leaves the wizard on the same
    // page.
    const bool ended = UninstallMode ? UninstallStep(CurrentStep) : InstallStep(CurrentStep);
    if (!ended)
        return;
    // On the last page the accepted step closes the wizard through Unload; CurrentStep still goes
    // one past LastStep, which the timer ignores.
    if (CurrentStep == LastStep)
        Unload();
    CurrentStep = static_cast<std::int16_t>(CurrentStep + 1);
}

// No bound check here: Back is hidden on page 0, and the timer ignores a negative step.
void frmWizard::cmdBack_Click() { CurrentStep = static_cast<std::int16_t>(CurrentStep - 1); }

void frmWizard::cmdCancel_Click()
{
    // The payload lies beside a setup started from its package. The
    // uninstaller's folder may be the installation itself, whose files Cancel
    // must leave alone.
    if (!UninstallMode) {
        // In install mode Cancel deletes the unpacked payload files that lie beside the setup
        // program.
        for (const modMyWizard::FileEntry &entry : g_.FileList) {
            // The description reader lets only plain names through; checked here again.
            if (PathRules::IsPlainName(entry.FileName))
                SafeKill(SetupDir + "\\" + entry.FileName);
        }
    }
    // The timer stops first so no page change runs while the window is hidden and unloaded.
    tmrStep.setEnabled(false);
    hide();
    Unload();
}

void frmWizard::cmdHelp_Click() { vb::MsgBox("Please contact " + Maker::SupportEmail(), vb::vbOKOnly); }

void frmWizard::Check1_Click() { cmdNext->setEnabled(Check1->isChecked()); }

void frmWizard::Command1_Click()
{
    // The folder browser is made on first use and kept for later ones.
    if (!folderBrowser_)
        folderBrowser_ = std::make_unique<FolderBrowser>();
    const QString folder = folderBrowser_->BrowseForFolder(
        this, "Please choose a folder to install " + g_.ProductName + ", then click OK!", 1, CSIDL_DESKTOP);
    // An empty result means the browser was cancelled: the typed folder stays.
    if (!folder.isEmpty())
        txtInstallDirectory->setText(folder);
}

void frmWizard::Drive1_Change()
{
    const QString drive = Drive1->currentText();
    // The first two characters, upper-cased, e.g. "d:" gives "D:"; drive C shows
    // RequiredSpaceTotal as the required space, any other drive RequiredSpaceLocal.
    const QString letterAndColon = drive.left(2).toUpper();
    Label3[3]->setText(letterAndColon.startsWith('C') ? g_.RequiredSpaceTotal : g_.RequiredSpaceLocal);
    Label3[2]->setText(FreeSpace::GetFreeSpaceText(drive));
    Label3[0]->setText("Available free space on " + letterAndColon);
    fitCaption(Label3[0], Label3[2]);
    if (!FormLoaded)
        return;
    const QString folder = txtInstallDirectory->text();
    // A folder without a drive part gets the drive in front rather than losing its first characters.
    const bool hasDrive = folder.size() >= 2 && folder.at(0).isLetter() && folder.at(1) == ':';
    if (hasDrive)
        txtInstallDirectory->setText(letterAndColon + folder.mid(2));
    else
        txtInstallDirectory->setText(letterAndColon + (folder.startsWith('\\') ? "" : "\\") + folder);
}

void frmWizard::Label5_Click(int Index)
{
    // Index 0 opens the FAQ page; any other index the privacy page.
    const QString page = Index == 0 ? Maker::FaqPage() : Maker::PrivacyPage();
    ShellExecuteA(this, QStringLiteral("Open"), page, QString(), QString(), SW_SHOWNORMAL);
}

void frmWizard::cmbInstallationType_Click() {}

void frmWizard::SelectDrive(QChar letter)
{
    // The first entry beginning with the letter, in any case, is chosen; with no match the
    // selection stays. A changed index runs Drive1_Change through its signal.
    for (int i = 0; i < Drive1->count(); ++i) {
        if (Drive1->itemText(i).startsWith(letter, Qt::CaseInsensitive)) {
            Drive1->setCurrentIndex(i);
            return;
        }
    }
}

bool frmWizard::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on one of the two links is taken and consumed; every other event
    // goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 2; ++i) {
            if (watched == Label5[i]) {
                Label5_Click(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmWizard::End()
{
    // ended_ is set first, so the session-end hook and any step that checks it see the end at
    // once.
    ended_ = true;
    // An uninstallation that ends here has removed nothing (a finished one
    // took the request with the product's settings): a product that has not
    // yet seen the request goes on running.
    WithdrawCloseNow();
    // The timer stops so no page is shown while the program ends.
    tmrStep.setEnabled(false);
    hide();
    // A step that showed a box, yielded or waited for an answer when the end
    // came does not go on from there; from the top of the main loop, the
    // program leaves it.
    vb::EndProgram();
}

void frmWizard::Unload()
{
    // Both Finish and Cancel end here: the window closes, then End finishes the program.
    close();
    End();
}

} // namespace setup
