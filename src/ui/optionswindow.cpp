// SPDX-License-Identifier: GPL-3.0-or-later
#include "optionswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/commands/optionssave.h"
#include "platform/clipboardchoice.h"
#include "platform/prompts.h"
#include "platform/regional.h"
#include "platform/sound.h"
#include "platform/twips.h"
#include "ui/desktopoptions.h"
#include "core/storage/groupstore.h"
#include "core/storage/optionsrules.h"
#include "core/storage/settings.h"

namespace {

// The design heights are outer heights: they count the caption bar and the borders, about 26 pixels.
// Taking that off the client area is what leaves "Screen Colour" below the small view's lower edge and
// the special panel below the larger view's.
constexpr int NonClientTwips = 390;

// More() reads the view from the button's text, so these two strings are the state of the More
// button.
const QString TextMore = QStringLiteral("More >>>");
const QString TextLess = QStringLiteral("Less >>>");
// Browse compares this against the end of the chosen path.
const QString QuietPanel = QStringLiteral("quietpanel.exe");

// One colour of the list colour scheme, painted over the option button that chooses it.
class Swatch : public QWidget
{
public:
    Swatch(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
    }

protected:
    // The colour fills the whole widget. The border rectangle is one pixel smaller because
    // drawRect with a one-pixel pen reaches one pixel past the right and bottom edges.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor m_colour;
};

// Frames are placed at fixed twip rectangles and are not put in a layout. The window's fixed
// height decides which of them can be seen.
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& caption, QRect twips)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(PixelRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return frame;
}

// An empty tip leaves the box without a tooltip.
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, const QString& tip = QString())
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // Return in a text box must not press a button.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeText(QWidget* parent, const QString& name, bool readOnly = false, const QString& tip = QString())
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    box->setToolTip(tip);
    return box;
}

// A list whose edit box takes typed text. Typed text chooses no entry: the index becomes -1 and the text
// stays, so Save can tell a chosen entry from anything written there.
QComboBox* MakeList(QWidget* parent, const QString& name, const QString& tip = QString())
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setEditable(true);
    // Typed text is never added as a new entry.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, typing "1" cannot fill in an entry's text and so choose it.
    box->setCompleter(nullptr);
    box->setFixedWidth(Pixels(780));
    // Reacts only to edits from the user, not to setText. The first keystroke while an entry is
    // chosen drops the index to -1, which clears the edit box, and then puts back the typed text
    // and the cursor. For example, with "10" chosen, typing "5" at the end gives index -1, the
    // text "105" and the cursor at 3.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [box](const QString& text) {
        // Once the index is -1, later keystrokes only change the text.
        if (box->currentIndex() < 0)
            return;
        // Keeps the index and text changes from sending the combo box's signals while the text is
        // put back.
        const QSignalBlocker blocker(box);
        const int cursor = box->lineEdit()->cursorPosition();
        box->setCurrentIndex(-1);
        box->lineEdit()->setText(text);
        box->lineEdit()->setCursorPosition(cursor);
    });
    return box;
}

QLabel* MakeLabel(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// The column takes ownership of the row. The spacing is 3 pixels unless a caller changes it.
QHBoxLayout* Row(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    column->addLayout(row);
    return row;
}

QVBoxLayout* FrameColumn(QGroupBox* frame)
{
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);
    return column;
}

// An interval the list has no entry for shows the list's name, as the design's list did.
void SelectInterval(QComboBox* box, std::optional<qint16> minutes)
{
    // QList::indexOf returns -1 for a value that is not in the list, and a missing value gives -1
    // as well. For example, a stored 7 that is not among OptionIntervals selects no entry and
    // shows "Combo1".
    const int index = minutes ? static_cast<int>(OptionIntervals.indexOf(*minutes)) : -1;
    box->setCurrentIndex(index);
    if (index < 0)
        box->setEditText(QStringLiteral("Combo1"));
}

// An index maps straight to OptionIntervals because Load fills both lists in that order. An index
// of -1 (typed text, or "Combo1") gives no interval.
std::optional<qint16> ChosenInterval(const QComboBox* box)
{
    const int index = box->currentIndex();
    if (index < 0 || index >= OptionIntervals.size())
        return std::nullopt;
    return OptionIntervals.at(index);
}

} // namespace

// Closing deletes the window. Build must come first because Load fills the controls that Build
// makes.
OptionsWindow::OptionsWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Talvon Auction Monitor (OPTIONS)"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The design's 8-point type; larger type would not fit the frames' fixed sizes.
    QFont type = font();
    type.setPointSize(8);
    setFont(type);
    Build();
    Load();
}

void OptionsWindow::SetClipboardNotice(const QString& notice)
{
    // An empty notice restores the text, the object name and the tooltips that Build gave.
    if (notice.isEmpty()) {
        m_lblRecommended->setText(QStringLiteral("(Recommended)"));
        m_lblRecommended->setObjectName(QStringLiteral("lblRecommended"));
        m_lblRecommended->setToolTip(QString());
        m_chkClip->setToolTip(QStringLiteral("If selected, monitors your clipboard (COPY) buffer for item numbers"));
        return;
    }
    // Seen only while active for good, or not seen for now while the compositor's clipboard is lost.
    const bool activeOnly = notice == ::ClipboardNotice(ClipboardPath::ActiveOnly);
    m_lblRecommended->setText(activeOnly ? QStringLiteral("(only while active)") : QStringLiteral("(not seen now)"));
    m_lblRecommended->setObjectName(QStringLiteral("lblClipboardNotice"));
    m_lblRecommended->setToolTip(notice);
    m_chkClip->setToolTip(notice);
}

// Examples: the small height 3050 - 390 leaves 2660 twips, so the rule at 2640 shows and the
// Screen Colour frame at 2760 does not. The large height 5900 - 390 leaves 5510 twips, just above
// the special panel at 5520. The special height leaves 7010 twips, and the panel's bottom at 5520
// + 1335 = 6855 fits within it.
int OptionsWindow::ClientHeight(int designTwips)
{
    return Pixels(designTwips - NonClientTwips);
}

void OptionsWindow::Build()
{
    QGroupBox* general = MakeFrame(this, QStringLiteral("Frame1"), QStringLiteral("General"), {120, 0, 3750, 1215});
    QVBoxLayout* generalColumn = FrameColumn(general);
    m_chkRemove = MakeCheck(general, QStringLiteral("chkRemove"), QStringLiteral("Remove item after auction ends"),
                            QStringLiteral("If selected, removes auctions from the list as they end."));
    generalColumn->addWidget(m_chkRemove);
    m_chkClip = MakeCheck(general, QStringLiteral("ChkClip"), QStringLiteral("Active clipboard"),
                          QStringLiteral("If selected, monitors your clipboard (COPY) buffer for item numbers"));
    QHBoxLayout* clipRow = Row(generalColumn);
    // No gap, so the italic note sits right after the check box text.
    clipRow->setSpacing(0);
    clipRow->addWidget(m_chkClip);
    QLabel* recommended = MakeLabel(QStringLiteral("(Recommended)"), general);
    recommended->setObjectName(QStringLiteral("lblRecommended"));
    QFont italic = recommended->font();
    italic.setItalic(true);
    recommended->setFont(italic);
    recommended->setBuddy(m_chkClip);
    // Kept so that SetClipboardNotice can change the note.
    m_lblRecommended = recommended;
    clipRow->addWidget(recommended);
    clipRow->addStretch();
    m_chkUpdates = MakeCheck(general, QStringLiteral("ChkUpdates"), QStringLiteral("Check for Talvon updates"),
                             QStringLiteral("If selected, checks for Talvon updates."));
    generalColumn->addWidget(m_chkUpdates);
    generalColumn->addStretch();

    QGroupBox* reminders =
        MakeFrame(this, QStringLiteral("Frame6"), QStringLiteral("Reminders"), {3960, 0, 4455, 1935});
    QVBoxLayout* remindersColumn = FrameColumn(reminders);
    const QString alertTip = QStringLiteral("Alarm will sound when time selected here remains");
    m_cboAlertTime = MakeList(reminders, QStringLiteral("cboAlertTime"), alertTip);
    QHBoxLayout* alertRow = Row(remindersColumn);
    QLabel* reaches = MakeLabel(QStringLiteral("When ticked item reaches"), reminders);
    reaches->setToolTip(alertTip);
    alertRow->addWidget(reaches);
    alertRow->addWidget(m_cboAlertTime);
    alertRow->addWidget(MakeLabel(QStringLiteral("mins"), reminders));
    alertRow->addStretch();
    remindersColumn->addWidget(MakeLabel(QStringLiteral("play the following sound"), reminders));
    m_txtSample =
        MakeText(reminders, QStringLiteral("txtSample"), true, QStringLiteral("Sample played for items ending."));
    remindersColumn->addWidget(m_txtSample);
    QHBoxLayout* sampleRow = Row(remindersColumn);
    m_cmdEditSample = MakeButton(reminders, QStringLiteral("cmdEditSample"), QStringLiteral("Edit"),
                                 QStringLiteral("Select new sound"));
    m_cmdTest = MakeButton(reminders, QStringLiteral("cmdTest"), QStringLiteral("Test"));
    sampleRow->addStretch();
    sampleRow->addWidget(m_cmdEditSample);
    sampleRow->addWidget(m_cmdTest);
    remindersColumn->addStretch();

    QGroupBox* time =
        MakeFrame(this, QStringLiteral("Frame3"), QStringLiteral("Time Settings"), {120, 1320, 3735, 1095});
    QVBoxLayout* timeColumn = FrameColumn(time);
    m_chkUpdateActive = MakeCheck(time, QStringLiteral("chkUpdateActive"), QStringLiteral("Update from eBay every"),
                                  QStringLiteral("If selected, updates bids etc from eBay server."));
    m_cboUpdateTime =
        MakeList(time, QStringLiteral("cboUpdateTime"), QStringLiteral("Numbers of minutes between updates to eBay."));
    QHBoxLayout* updateRow = Row(timeColumn);
    updateRow->setSpacing(1);
    updateRow->addWidget(m_chkUpdateActive);
    updateRow->addWidget(m_cboUpdateTime);
    updateRow->addWidget(MakeLabel(QStringLiteral("mins"), time));
    updateRow->addStretch();
    m_chkEbay = MakeCheck(time, QStringLiteral("chkEbay"), QStringLiteral("Synchronise Time With eBay"));
    timeColumn->addWidget(m_chkEbay);
    timeColumn->addStretch();

    // Buttons right of the time settings, above the rule that closes the small view.
    m_cmdAbout = MakeButton(this, QStringLiteral("cmdAbout"), QStringLiteral("About"));
    m_cmdMore = MakeButton(this, QStringLiteral("cmdMore"), TextMore);
    m_cmdOK = MakeButton(this, QStringLiteral("cmdOK"), QStringLiteral("Save"), QStringLiteral("Save Options"));
    m_cmdExit = MakeButton(this, QStringLiteral("cmdExit"), QStringLiteral("Cancel"),
                           QStringLiteral("Cancel all changes to options"));
    QPushButton* buttons[] = {m_cmdAbout, m_cmdMore, m_cmdOK, m_cmdExit};
    // About, More, Save and Cancel start at 3960, 5110, 6260 and 7410 twips. The last ends at
    // 8415, inside the 8520 width, and all end at 2535, above the rule at 2640.
    for (int i = 0; i < 4; ++i)
        buttons[i]->setGeometry(PixelRect(3960 + i * 1150, 2040, 1005, 495));
    QFont aboutFont = m_cmdAbout->font();
    aboutFont.setItalic(true);
    m_cmdAbout->setFont(aboutFont);
    QPalette aboutPalette = m_cmdAbout->palette();
    aboutPalette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xFF));
    m_cmdAbout->setPalette(aboutPalette);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Runs from 240 to 8400 twips, 2 pixels high, starting one pixel above 2640 so that the line
    // sits on that design line.
    line->setGeometry(Pixels(240), Pixels(2640) - 1, Pixels(8400 - 240), 2);

    QGroupBox* colours =
        MakeFrame(this, QStringLiteral("Frame4"), QStringLiteral("Screen Colour"), {120, 2760, 3735, 1095});
    auto* colourGrid = new QGridLayout(colours);
    colourGrid->setContentsMargins(8, 2, 8, 4);
    colourGrid->setVerticalSpacing(2);
    // Swatch and button i belong to scheme i + 1. ReadForm and Load use the same offset, and only
    // the first four buttons get a tooltip.
    for (int i = 0; i < 5; ++i) {
        auto* swatch = new Swatch(SchemeColour(i + 1), colours);
        swatch->setObjectName(QStringLiteral("Swatch%1").arg(i + 1));
        swatch->setFixedSize(Pixels(495), Pixels(330));
        colourGrid->addWidget(swatch, 0, i, Qt::AlignHCenter);
        m_colour[i] = new QRadioButton(colours);
        m_colour[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        if (i < 4)
            m_colour[i]->setToolTip(QStringLiteral("Changes Talvons screen colour"));
        colourGrid->addWidget(m_colour[i], 1, i, Qt::AlignHCenter);
    }
    // The stretch row below keeps the swatches and buttons at the top of the frame.
    colourGrid->setRowStretch(2, 1);

    QGroupBox* country =
        MakeFrame(this, QStringLiteral("labelCountry"), QStringLiteral("Country Selection"), {3960, 2760, 4455, 1095});
    QVBoxLayout* countryColumn = FrameColumn(country);
    m_optCty[0] = new QRadioButton(QStringLiteral("US   (ebay.com)"), country);
    m_optCty[0]->setObjectName(QStringLiteral("OptCty(0)"));
    // This is the default only until Load checks the stored country.
    m_optCty[0]->setChecked(true);
    m_optCty[1] = new QRadioButton(QStringLiteral("UK   (ebay.co.uk)"), country);
    m_optCty[1]->setObjectName(QStringLiteral("OptCty(1)"));
    QHBoxLayout* countryRow = Row(countryColumn);
    countryRow->addWidget(m_optCty[0]);
    countryRow->addStretch();
    countryRow->addWidget(m_optCty[1]);
    countryRow->addStretch();
    countryColumn->addStretch();

    QGroupBox* browser =
        MakeFrame(this, QStringLiteral("Frame2"), QStringLiteral("Browser Path"), {3960, 3960, 4455, 1095});
    QVBoxLayout* browserColumn = FrameColumn(browser);
    m_txtBPath = MakeText(browser, QStringLiteral("txtBPath"), true, QStringLiteral("Your web browser path"));
    browserColumn->addWidget(m_txtBPath);
    m_cmdDefault = MakeButton(browser, QStringLiteral("cmdDefault"), QStringLiteral("Default"),
                              QStringLiteral("Return browser path to load Internet Explorer"));
    m_cmdSelect = MakeButton(browser, QStringLiteral("cmdSelect"), QStringLiteral("Browse"),
                             QStringLiteral("Change your internet browser program"));
    QHBoxLayout* browserRow = Row(browserColumn);
    browserRow->addStretch();
    browserRow->addWidget(m_cmdDefault);
    browserRow->addWidget(m_cmdSelect);
    browserColumn->addStretch();

    // The desktop's services, in the larger view beside the browser path.
    m_desktop = new DesktopOptionsFrame(m_ctx, this);
    // Starts at 3960 twips, so it appears only in the large and special views.
    m_desktop->setGeometry(PixelRect(120, 3960, 3735, 1440));

    m_frame5 = MakeFrame(this, QStringLiteral("Frame5"), QStringLiteral("Special Options (Use with caution)"),
                         {0, 5520, 7815, 1335});
    // The object-name selector keeps the grey and red colours from reaching the controls inside
    // the frame.
    m_frame5->setStyleSheet(QStringLiteral("QGroupBox#Frame5 { background-color: #C0C0C0; }"
                                           "QGroupBox#Frame5::title { color: red; }"));
    QVBoxLayout* specialColumn = FrameColumn(m_frame5);
    m_txtSnipeTime = MakeText(m_frame5, QStringLiteral("txtSnipeTime"));
    m_txtMaxSnipe = MakeText(m_frame5, QStringLiteral("txtMaxSnipe"));
    m_txtAccuracy = MakeText(m_frame5, QStringLiteral("txtAccuracy"));
    // Load replaces this with the stored accuracy.
    m_txtAccuracy->setText(QStringLiteral("100"));
    m_txtProgSpeed = MakeText(m_frame5, QStringLiteral("txtProgSpeed"));
    m_cboTZone = MakeList(m_frame5, QStringLiteral("cboTZone"));
    m_chkScrn = MakeCheck(m_frame5, QStringLiteral("chkScrn"), QStringLiteral("Screen Adj"));
    for (QLineEdit* box : {m_txtSnipeTime, m_txtMaxSnipe, m_txtAccuracy, m_txtProgSpeed})
        box->setFixedWidth(Pixels(675));
    QHBoxLayout* snipeRow = Row(specialColumn);
    snipeRow->addWidget(MakeLabel(QStringLiteral("Snipe Mode Time (Secs)"), m_frame5));
    snipeRow->addWidget(m_txtSnipeTime);
    snipeRow->addSpacing(8);
    snipeRow->addWidget(MakeLabel(QStringLiteral("Maximum Snipe Mode Items"), m_frame5));
    snipeRow->addWidget(m_txtMaxSnipe);
    snipeRow->addStretch();
    QHBoxLayout* clockRow = Row(specialColumn);
    clockRow->addWidget(MakeLabel(QStringLiteral("Time Sync Accuracy (Secs)"), m_frame5));
    clockRow->addWidget(m_txtAccuracy);
    clockRow->addSpacing(8);
    clockRow->addWidget(MakeLabel(QStringLiteral("Time Zone Adjust"), m_frame5));
    clockRow->addWidget(m_cboTZone);
    clockRow->addSpacing(8);
    clockRow->addWidget(m_chkScrn);
    clockRow->addStretch();
    QHBoxLayout* speedRow = Row(specialColumn);
    speedRow->addWidget(MakeLabel(
        QStringLiteral("Program Speed (This will change all timing of the program!) Default = 5000"), m_frame5));
    speedRow->addWidget(m_txtProgSpeed);
    speedRow->addStretch();
    specialColumn->addStretch();

    // Save, Cancel and closing by the window manager are the ways to close. The other buttons
    // change only the view or the fields.
    connect(m_cmdOK, &QPushButton::clicked, this, &OptionsWindow::Save);
    connect(m_cmdExit, &QPushButton::clicked, this, &OptionsWindow::Cancel);
    connect(m_cmdMore, &QPushButton::clicked, this, &OptionsWindow::More);
    connect(m_cmdAbout, &QPushButton::clicked, this, &OptionsWindow::About);
    connect(m_cmdSelect, &QPushButton::clicked, this, &OptionsWindow::Browse);
    connect(m_cmdDefault, &QPushButton::clicked, this, &OptionsWindow::Default);
    connect(m_cmdEditSample, &QPushButton::clicked, this, &OptionsWindow::EditSample);
    connect(m_cmdTest, &QPushButton::clicked, this, &OptionsWindow::TestSample);
}

void OptionsWindow::Load()
{
    const QRect main = m_ctx.shell->WindowPlacementTwips();
    // Opens 850 twips right of and 250 twips below the main window's corner.
    move(Pixels(main.left() + 850), Pixels(main.top() + 250));
    SetDesignHeight(SmallHeight);
    // Only Browse shows the special panel.
    m_frame5->hide();

    // Both lists receive the same intervals in the same order, which ChosenInterval relies on.
    for (QComboBox* list : {m_cboUpdateTime, m_cboAlertTime}) {
        for (qint16 minutes : OptionIntervals)
            list->addItem(QString::number(minutes));
    }

    // Kept so that Save can tell which boxes still read as loaded.
    m_loaded = LoadOptionsForm(m_ctx);
    m_chkRemove->setChecked(m_loaded.RemoveEnded);
    m_chkClip->setChecked(m_loaded.ClipboardActive);
    m_chkUpdates->setChecked(m_loaded.CheckUpdates);
    m_chkUpdateActive->setChecked(m_loaded.UpdateActive);
    m_chkEbay->setChecked(m_loaded.SyncTime);

    m_txtBPath->setText(m_loaded.BrowserPath);
    m_txtSample->setText(m_loaded.SamplePath);
    m_txtMaxSnipe->setText(m_loaded.MaxSnipeItems);
    m_txtProgSpeed->setText(m_loaded.ProgramSpeed);
    m_txtSnipeTime->setText(m_loaded.SnipeSeconds);

    SelectInterval(m_cboUpdateTime, m_loaded.UpdateMinutes);
    SelectInterval(m_cboAlertTime, m_loaded.AlertMinutes);

    // A scheme below 1 leaves every colour button unchecked.
    if (m_loaded.ColourScheme >= 1)
        m_colour[m_loaded.ColourScheme - 1]->setChecked(true);
    // Any country other than "UK" shows US.
    m_optCty[m_loaded.Country == u"UK" ? 1 : 0]->setChecked(true);

    // Entry k is the zone FirstTimeZone + k. Each entry waits 10 ms while events run.
    for (int hours = FirstTimeZone; hours <= LastTimeZone; ++hours) {
        m_cboTZone->addItem(SignSpaced(QString::number(hours)));
        PauseMs(m_ctx, 10);
    }
    // The stored zone minus FirstTimeZone gives its entry. No stored zone selects none and leaves
    // the edit box empty.
    m_cboTZone->setCurrentIndex(m_loaded.TimeZone ? *m_loaded.TimeZone - FirstTimeZone : -1);

    m_txtAccuracy->setText(m_loaded.SyncAccuracySeconds);
    m_chkScrn->setChecked(m_loaded.ScreenAdjust);
    m_desktop->Load();
}

OptionsForm OptionsWindow::ReadForm() const
{
    OptionsForm form;
    form.RemoveEnded = m_chkRemove->isChecked();
    form.ClipboardActive = m_chkClip->isChecked();
    form.CheckUpdates = m_chkUpdates->isChecked();
    form.UpdateActive = m_chkUpdateActive->isChecked();
    form.SyncTime = m_chkEbay->isChecked();
    form.UpdateMinutes = ChosenInterval(m_cboUpdateTime);
    form.AlertMinutes = ChosenInterval(m_cboAlertTime);
    form.SnipeSeconds = m_txtSnipeTime->text();
    form.MaxSnipeItems = m_txtMaxSnipe->text();
    form.ProgramSpeed = m_txtProgSpeed->text();
    form.SyncAccuracySeconds = m_txtAccuracy->text();
    // With no colour checked, ColourScheme keeps the OptionsForm default.
    for (int i = 0; i < 5; ++i) {
        if (m_colour[i]->isChecked())
            form.ColourScheme = i + 1;
    }
    form.BrowserPath = m_txtBPath->text();
    form.SamplePath = m_txtSample->text();
    // UK is chosen only when the second button is checked. Anything else reads as US.
    form.Country = m_optCty[1]->isChecked() ? QStringLiteral("UK") : QStringLiteral("US");
    const int zone = m_cboTZone->currentIndex();
    // Typed text gives -1 and leaves TimeZone unset. Any index in range maps back as Load mapped
    // it.
    if (zone >= 0 && zone <= LastTimeZone - FirstTimeZone)
        form.TimeZone = zone + FirstTimeZone;
    form.ScreenAdjust = m_chkScrn->isChecked();
    return form;
}

void OptionsWindow::Save()
{
    const OptionsForm form = ReadForm();
    // StoreOptions names the one field it refused. The window stays open on that field, with its
    // text selected, and the desktop frame is not saved.
    if (const std::optional<OptionsField> refused = StoreOptions(m_ctx, form, m_loaded)) {
        // Any refused field other than these two is taken to be the snipe time.
        QLineEdit* box = *refused == OptionsField::MaxSnipeItems  ? m_txtMaxSnipe
                         : *refused == OptionsField::ProgramSpeed ? m_txtProgSpeed
                                                                  : m_txtSnipeTime;
        box->setFocus();
        box->selectAll();
        return;
    }
    // The desktop's services are saved only after the core accepted the form.
    m_desktop->Save();
    // Out of sight before the country change, whose update pass shows its progress in the main window.
    hide();
    // The clock synchronisation and the update pass let events run; the window may go with its parent.
    QPointer<OptionsWindow> self(this);
    FinishOptionsSave(m_ctx, form);
    // self is null when the window was deleted while FinishOptionsSave let events run.
    if (self)
        CloseWindow();
}

void OptionsWindow::Cancel()
{
    // Gives the parent its input back before closing, as closeEvent does for a close by the window
    // manager.
    if (QWidget* main = parentWidget())
        main->setEnabled(true);
    CloseWindow();
}

void OptionsWindow::More()
{
    // From the special view, either height crops the special panel away, although the panel stays
    // shown.
    if (m_cmdMore->text() == TextMore) {
        m_cmdMore->setText(TextLess);
        SetDesignHeight(LargeHeight);
    } else {
        m_cmdMore->setText(TextMore);
        SetDesignHeight(SmallHeight);
    }
}

void OptionsWindow::Browse()
{
    // Programs here carry no ".exe", so the dialog lists every file.
    const std::optional<QString> path =
        m_ctx.prompts->OpenFile(QStringLiteral("Select your Internet Browser"), QStringLiteral("/usr/bin/"),
                                QStringLiteral("Internet Browser (*)"));
    if (!path)
        return;
    // The special panel's key: the name exactly as written, letter case included.
    if (path->right(QuietPanel.size()) == QuietPanel) {
        SetDesignHeight(SpecialHeight);
        m_frame5->show();
        return;
    }
    m_txtBPath->setText(*path);
}

void OptionsWindow::Default()
{
    m_txtBPath->setText(DefaultBrowserPath());
}

void OptionsWindow::EditSample()
{
    const std::optional<QString> path =
        m_ctx.prompts->OpenFile(QStringLiteral("Select a wave sound file"), QStringLiteral("/usr/share/sounds/"),
                                QStringLiteral("WAV (*.wav *.WAV)"));
    // A cancelled dialog leaves the sample as it was.
    if (path)
        m_txtSample->setText(*path);
}

void OptionsWindow::TestSample()
{
    // Plays what the box shows, even if it has not been saved.
    m_ctx.sound->Play(m_txtSample->text());
}

void OptionsWindow::About()
{
    m_ctx.shell->ShowAbout();
}

void OptionsWindow::SetDesignHeight(int twips)
{
    // Only the height changes between views. The width always stays the design width.
    m_designHeight = twips;
    setFixedSize(Pixels(DesignWidth), ClientHeight(twips));
}

void OptionsWindow::CloseWindow()
{
    // Marks the close as the program's own, so closeEvent does not handle it as Cancel.
    m_closing = true;
    close();
}

void OptionsWindow::closeEvent(QCloseEvent* event)
{
    // The window manager may offer to close a window without a close box (Alt+F4, the task bar): that is
    // Cancel, as in any dialog. A close asked for by the program itself (the main window's shutdown) goes through.
    if (event->spontaneous() && !m_closing) {
        if (QWidget* main = parentWidget())
            main->setEnabled(true);
        m_closing = true;
    }
    // Every close is accepted, and the window is then deleted.
    event->accept();
}
