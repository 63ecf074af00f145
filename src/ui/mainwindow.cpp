// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include <QAccessible>
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "core/commands/commands.h"
#include "core/state/listsort.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "ui/addauctionwindow.h"
#include "core/commands/capture.h"
#include "ui/clipboardwatcher.h"
#include "core/commands/sellerimport.h"
#include "ui/aboutwindow.h"
#include "ui/countrywindow.h"
#include "ui/desktoppresence.h"
#include "ui/optionswindow.h"
#include "ui/panelaccessible.h"
#include "core/monitor/alerts.h"
#include "core/monitor/cycle.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/fetcher.h"
#include "platform/instancelock.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "ui/soundmodule.h"
#include "platform/regional.h"
#include "platform/settingsstore.h"
#include "platform/twips.h"
#include "ui/widgetprompts.h"
#include "ui/groupmanagerwindow.h"
#include "ui/pricehistory.h"
#include "core/commands/csvtransfer.h"
#include "core/storage/history.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

namespace {

// An alert reaches a user who is not looking: the desktop notification, and a minimised window asks for
// attention in the task bar.
class WindowAlerts : public Notifier
{
public:
    WindowAlerts(Notifier* desktop, QWidget* window, const std::function<void()>* attention)
        : m_desktop(desktop)
        , m_window(window)
        , m_attention(attention)
    {
    }
    void AuctionAlert(const AlertNotice& notice) override
    {
        if (m_desktop)
            m_desktop->AuctionAlert(notice);
        if (m_window->isMinimized() && *m_attention)
            (*m_attention)();
    }
    void ProgramNotice(const QString& summary, const QString& text) override
    {
        if (m_desktop)
            m_desktop->ProgramNotice(summary, text);
        if (m_window->isMinimized() && *m_attention)
            (*m_attention)();
    }
    void Withdraw(const QString& itemNumber) override
    {
        if (m_desktop)
            m_desktop->Withdraw(itemNumber);
    }
    void WithdrawAll() override
    {
        if (m_desktop)
            m_desktop->WithdrawAll();
    }
    void AlertChanged(const AlertNotice& notice) override
    {
        if (m_desktop)
            m_desktop->AlertChanged(notice);
    }

private:
    Notifier* m_desktop;
    QWidget* m_window;
    const std::function<void()>* m_attention;
};

const QString KeyMaximised = QStringLiteral("MAXIMISED");

// What each status-bar panel is for, as a screen reader says it.
const QString PanelRoles[5] = {QStringLiteral("Status"), QStringLiteral("Activity"), QStringLiteral("Total"),
                               QStringLiteral("Clock"), QStringLiteral("Date")};

} // namespace

// Given services are used as they are; the main window makes and owns the rest.
template <typename Made, typename Service>
static Service* Provide(Service* given, std::unique_ptr<Service>& own, Made make)
{
    if (given)
        return given;
    own = make();
    return own.get();
}

MainWindow::MainWindow(const Services& services, const QString& lockPath, QWidget* parent)
    : QMainWindow(parent)
    , m_lockPath(lockPath)
    , m_model(new WatchListModel(this))
    , m_view(new QTreeView(this))
    , m_timer1(new QTimer(this))
    , m_timer2(new QTimer(this))
    , m_clockTimer(new QTimer(this))
    , m_menu(new QMenu(QStringLiteral("MENU"), this))
    , m_history(new HistoryStore(this))
{
    static_cast<Services&>(m_ctx) = services;
    m_ctx.clock = Provide(services.clock, m_ownClock, [] { return std::make_unique<Clock>(); });
    m_ctx.settings = Provide(services.settings, m_ownSettings, [] { return std::make_unique<SettingsStore>(); });
    if (!m_ctx.fetcher)
        m_ctx.fetcher = new PageFetcher(this);
    m_ctx.prompts = Provide(services.prompts, m_ownPrompts, [this] { return std::make_unique<WidgetPrompts>(this); });
    m_ctx.sound = Provide(services.sound, m_ownSound, [this]() -> std::unique_ptr<SoundPlayer> {
        auto player = std::make_unique<ModuleSoundPlayer>();
        // A broken install plays only the beep: the user is told where they look, and the log keeps it.
        player->SetFailureHandler([this](const QString& reason) {
            const QString text = QStringLiteral("The alert sound cannot be played: ") + reason;
            SetStatus(m_ctx, text);
            LogError(m_ctx, 0, text, QStringLiteral("Alert sound"), QString());
        });
        return player;
    });
    m_ctx.launcher = Provide(services.launcher, m_ownLauncher, [] { return std::make_unique<Launcher>(); });
    // A browser that cannot open the page says so where the user looks, naming the program.
    m_ctx.launcher->SetFailureHandler([this](const QString& text) { SetStatus(m_ctx, text); });
    m_ctx.clipboard = Provide(services.clipboard, m_ownClipboard, [] { return std::make_unique<SystemClipboard>(); });
    m_clipboard = new ClipboardWatcher(*m_ctx.clipboard, this);
    m_ctx.list = m_model;
    m_ctx.shell = this;

    setObjectName(QStringLiteral("Talvon1"));
    setWindowTitle(QStringLiteral("Talvon"));
    move(Pixels(60), Pixels(345));
    resize(Pixels(8505), Pixels(2925));

    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_view->setParent(central);
    m_view->setObjectName(QStringLiteral("LV1"));
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFrameShape(QFrame::Box);
    m_view->setFrameShadow(QFrame::Plain);
    m_view->setGeometry(0, 0, Pixels(8295), Pixels(2535));
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setSectionsMovable(false);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setMinimumSectionSize(Pixels(WatchListModel::WidthTwips(WatchListModel::Ends)));
    connect(m_view->header(), &QHeaderView::sectionClicked, this, &MainWindow::ColumnClick);
    // Rows that come or go may bring or take the scroll bar, which the description's width makes room for.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MainWindow::ApplyLayout);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::ApplyLayout);
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainWindow::ApplyLayout);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("SB1"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    const int widths[5] = {0, Pixels(1058), Pixels(2540), 0, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // Status texts can carry a page's words; a label would otherwise guess them to be markup.
        m_panels[i]->setTextFormat(Qt::PlainText);
        ReadPanelByItsText(m_panels[i], PanelRoles[i]);
        if (widths[i] > 0)
            m_panels[i]->setFixedWidth(widths[i]);
        if (i == 0) {
            // A long status text is cut, not allowed to push the clock and date off the window's edge.
            m_panels[i]->setMinimumWidth(Pixels(300));
            m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(m_panels[i], 1);
        }
        else
            bar->addPermanentWidget(m_panels[i]);
    }
    // The clock and date panels keep themselves; they show minutes, so the timer wakes once a minute.
    m_clockTimer->setSingleShot(true);
    m_clockTimer->setTimerType(Qt::CoarseTimer);
    const auto showClock = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        ShowInPanel(4, QLocale().toString(now.time(), QLocale::ShortFormat));
        ShowInPanel(5, QLocale().toString(now.date(), QLocale::ShortFormat));
        m_clockTimer->start((60 - now.time().second()) * 1000 - now.time().msec() + 50);
    };
    connect(m_clockTimer, &QTimer::timeout, this, showClock);
    showClock();

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(5000);
    connect(m_timer1, &QTimer::timeout, this, &MainWindow::OnTick);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(60000);
    connect(m_timer2, &QTimer::timeout, this, &MainWindow::OnTimer2);

    BuildMenu();
    SetUpKeysAndNames();
    m_view->viewport()->installEventFilter(this);
    central->installEventFilter(this);
    // The watcher needs no place on screen: its double-click is the only thing a person could do with it.
    m_clipboard->hide();
    connect(m_clipboard, &ClipboardWatcher::ClipboardChanged, this, [this] { CaptureClipboard(m_ctx); });

    // Nothing may run after the save: no tick, no wait, no routine that was paused inside it.
    m_endProcess = [this] {
        m_lock.reset();
        std::fflush(nullptr);
        std::_Exit(0);
    };
}

MainWindow::~MainWindow()
{
    // The store reports through this window's context; it finishes while both are still whole.
    m_history->Finish();
    m_ctx.history = nullptr;
}

bool MainWindow::Load()
{
    SharedState& st = m_ctx.state;
    setEnabled(false);
    st.DataPath = DefaultDataPath();
    st.StartingUp = true;

    m_lock = std::make_unique<InstanceLock>(m_lockPath);
    if (!m_lock->TryAcquire()) {
        // The running window comes to the front first, so that the message stands over it.
        m_lock->AskRunningToShow();
        m_lock.reset();
        m_ctx.prompts->Information(QStringLiteral("Talvon is already running!"), ProgramName);
        close();
        return false;
    }

    m_lock->ListenForOtherStarts([this] { BringToFront(); });

    if (!m_notifier) {
        auto* desktop = new DesktopNotifier(this);
        connect(desktop, &DesktopNotifier::Activated, this, &MainWindow::BringToFront);
        m_notifier = desktop;
    }
    if (!m_attention)
        m_attention = [this] { QApplication::alert(this); };
    m_alertNotifier = std::make_unique<WindowAlerts>(m_notifier, this, &m_attention);
    m_ctx.notifier = m_alertNotifier.get();
    // A row that goes takes its notification with it.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            m_ctx.notifier->Withdraw(NumberText(LeadingNumber(m_model->Text(row, WatchListModel::ItemNumber))));
    });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_ctx.notifier->WithdrawAll(); });
    // A standing alert's notice follows the row's high bid, the figure it shows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (from.column() > WatchListModel::HighBid || to.column() < WatchListModel::HighBid)
            return;
        for (int row = from.row(); row <= to.row(); ++row)
            AlertFiguresChanged(m_ctx, row);
    });
    m_presence = new DesktopPresence(*this, m_ctx, m_inhibitor);

    for (int column = 0; column < WatchListModel::ColumnCount; ++column)
        m_view->setColumnWidth(column, ColumnWidthPixels(column));
    ApplyLayout();
    SetListBackground(SchemeColour(1));
    m_model->SetSortingOn(true);
    m_model->SetSortKey(WatchListModel::TimeRemaining);

    st.SortColumn = WatchListModel::TimeRemaining;
    st.CaptionPrefix = QStringLiteral("Talvon ");
    st.MaxItems = 100;
    st.HousekeepingTicks = 0;
    st.PendingCount = 0;
    st.PendingItems.fill(0);

    StartMonitoring();
    return !st.Closing;
}

void MainWindow::StartMonitoring()
{
    SharedState& st = m_ctx.state;
    st.Busy = false;
    st.DialogOpen = false;
    st.Closing = false;
    m_timer1->stop();
    st.GroupLoaded = false;

    const QString stored = m_ctx.settings->Read(AppTavo, SectionDefinitions, QStringLiteral("PRGPATH"));
    if (!stored.isEmpty()) {
        st.DataPath = stored;
    } else {
        st.DataPath = DefaultDataPath();
        m_ctx.settings->Write(AppTavo, SectionDefinitions, QStringLiteral("PRGPATH"), st.DataPath);
    }
    st.TimeoutMinutes = ReadTimeoutMinutes(m_ctx);
    st.MaxGroups = 50;
    st.SyncAttempts = 3;
    st.UpdateTicks = 0;
    st.ClockOffset = 0;
    st.MinuteTicks = 11;
    st.FetchAttempts = 3;

    LoadGroup(m_ctx);
    // A close during the load (the window manager, a signal) ends the start here.
    if (st.Closing)
        return;
    StartHistory(m_ctx, *m_history);

    ShowInPanel(1, QStringLiteral("Ready"));
    m_timer1->start();
    m_timer2->stop();
    setEnabled(true);
    st.UpdateCheckDue = true;
    st.StartingUp = false;
    // A window closed maximised opens maximised, over the placement it returns to.
    if (LeadingNumber(ReadOption(m_ctx, KeyMaximised)) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_presence->ShowAtStart(m_autostarted);
    OnTick();
    // The start's tick clears the status text: what the user must know about this run is told after it.
    QStringList notices;
    if (!m_clipboardNotice.isEmpty() && !m_clipboardNoticeShown) {
        m_clipboardNoticeShown = true;
        notices.append(m_clipboardNotice);
        m_panels[0]->setToolTip(m_clipboardNotice);
    }
    if (!m_history->Enabled() && !st.Closing)
        notices.append(HistoryOffText(m_history->OffReason()));
    if (!notices.isEmpty())
        SetStatus(m_ctx, notices.join(u"  "));
}

void MainWindow::ShowClipboardNotice(const QString& notice)
{
    if (notice == m_clipboardNotice)
        return;
    const bool back = notice.isEmpty();
    m_clipboardNotice = notice;
    // While the window loads, the end of the start tells it.
    if (m_ctx.state.StartingUp)
        return;
    m_clipboardNoticeShown = true;
    m_panels[0]->setToolTip(notice);
    SetStatus(m_ctx, back ? QStringLiteral("Copies in other windows are seen again") : notice);
    if (m_options)
        m_options->SetClipboardNotice(notice);
}

void MainWindow::OnTick()
{
    Tick(m_ctx);
}

void MainWindow::OnTimer2()
{
    MinuteTimer(m_ctx);
}

void MainWindow::ColumnClick(int column)
{
    if (column < 0 || column >= WatchListModel::ColumnCount)
        return;
    if (!CanSortList(m_ctx))
        return;
    // The hourglass and frozen drawing last for the whole sort, which does not yield.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_view->setUpdatesEnabled(false);
    ColumnSort(m_ctx, column);
    m_view->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_shuttingDown) {
        event->ignore();
        return;
    }
    // The window manager's close keeps the program in the tray when the user chose so; the program's own close
    // (Exit in the tray's menu, a signal, the tick) ends it.
    if (event->spontaneous() && m_presence && m_presence->KeepsRunningOnClose()) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
    Shutdown();
}

void MainWindow::Shutdown()
{
    m_shuttingDown = true;
    SharedState& st = m_ctx.state;
    st.Closing = true;
    st.DialogOpen = true;
    st.Busy = true;
    if (m_presence)
        m_presence->Closing();
    if (!st.StartingUp) {
        KeepQueuedNumbers(m_ctx);
        SaveGroup(m_ctx);
    }
    if (m_about)
        m_about->close();
    if (m_country)
        m_country->close();
    if (m_addAuction)
        m_addAuction->close();
    if (m_groups)
        m_groups->close();
    if (m_options)
        m_options->close();
    for (const HistoryWindow& history : std::as_const(m_historyWindows)) {
        if (history.window)
            history.window->close();
    }
    // What an interrupted pass had read is kept; the process ends without running destructors.
    m_history->Finish();
    m_clipboard->EndClipboardViewer();
    m_timer1->stop();
    m_timer2->stop();
    m_shutdownDone = true;
    hide();
    if (m_endProcess)
        m_endProcess();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The settings value changes when the window does, as the other settings values do; a minimised window keeps
    // what it was.
    if (event->type() != QEvent::WindowStateChange || m_shuttingDown || m_ctx.state.StartingUp || isMinimized())
        return;
    const QString maximised = isMaximized() ? QStringLiteral("1") : QStringLiteral("0");
    if (ReadOption(m_ctx, KeyMaximised, QStringLiteral("0")) != maximised)
        WriteOption(m_ctx, KeyMaximised, maximised);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ApplyLayout();
}

void MainWindow::ApplyLayout()
{
    const int width = this->width() * TwipsPerPixel;
    const int height = this->height() * TwipsPerPixel;
    if (width <= 200 || height <= 750)
        return;
    const int listWidth = width - 150;
    // The list reaches down to the status bar, whatever height this desktop gives the bar.
    m_view->setGeometry(0, 0, Pixels(listWidth), centralWidget()->height());
    // However narrow the window, the description keeps its caption and sort arrow.
    const int least = qMax(Pixels(500), m_view->header()->sectionSizeHint(WatchListModel::Description));
    if (listWidth > 6000)
        m_view->setColumnWidth(WatchListModel::Description,
                               qMax(least, Pixels(listWidth) - ListChrome() - OtherColumnsWidth()));
}

int MainWindow::OtherColumnsWidth() const
{
    int others = 0;
    for (int column = 0; column < WatchListModel::ColumnCount; ++column) {
        if (column != WatchListModel::Description)
            others += m_view->columnWidth(column);
    }
    return others;
}

int MainWindow::ListChrome()
{
    // The description takes what the list's frame, its scroll bar (when the rows need one) and the other
    // columns leave, measured rather than guessed, so that the last column is never pushed out of sight.
    const int frame = 2 * m_view->frameWidth();
    int chrome = frame;
    if (LeadingNumber(ReadOption(m_ctx, QStringLiteral("SCREEN"))) == 1)
        chrome += Pixels(100);
    const int rowHeight = m_model->RowCount() > 0 ? m_view->sizeHintForRow(0) : 0;
    const int rowsHeight = m_model->RowCount() * rowHeight + m_view->header()->sizeHint().height();
    if (rowsHeight > m_view->height() - frame)
        chrome += m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    return chrome;
}

int MainWindow::FittingWindowWidthTwips() const
{
    // The description at its design width, every other column as measured, the list's frame and a scroll bar.
    int list = Pixels(WatchListModel::WidthTwips(WatchListModel::Description)) + 2 * m_view->frameWidth() +
               m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    for (int column = 0; column < WatchListModel::ColumnCount; ++column) {
        if (column != WatchListModel::Description)
            list += ColumnWidthPixels(column);
    }
    return (list + Pixels(150)) * TwipsPerPixel;
}

int MainWindow::ColumnWidthPixels(int column) const
{
    const int design = Pixels(WatchListModel::WidthTwips(column));
    // The widest texts each column shows, and room for the header's caption beside its sort arrow.
    QStringList samples;
    switch (column) {
    case WatchListModel::ItemNumber:
        samples = {QStringLiteral("999999999999")};
        break;
    case WatchListModel::HighBid:
        samples = {FormatCurrency(Money(99999900)), FormatCurrency(Money(-99999900))};
        break;
    case WatchListModel::Bids:
        samples = {QStringLiteral("999")};
        break;
    case WatchListModel::TimeRemaining:
        samples = {QStringLiteral("00 days, 00 hrs, 00 mins"), QStringLiteral(">>>  00 mins, 00 secs"),
                   TextAwaitingTime};
        break;
    case WatchListModel::Ends:
        // An end time as the pages write it and as the group file's general date gives it.
        samples = {QStringLiteral("Dec-30-26 22:59:59 PDT"),
                   FormatGeneralDate(QDateTime(QDate(2026, 12, 30), QTime(22, 59, 59))), TextAwaitingTime};
        break;
    default:
        return qMax(design, m_view->header()->sectionSizeHint(column));
    }
    // Measured as the list's own delegate measures a cell, check box included.
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.font = m_view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    if (column == WatchListModel::ItemNumber)
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.widget = m_view;
    int width = qMax(design, m_view->header()->sectionSizeHint(column));
    for (const QString& sample : std::as_const(samples)) {
        option.text = sample;
        width =
            qMax(width, m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_view).width());
    }
    return width;
}

AboutWindow* MainWindow::ShowAboutWindow()
{
    if (!m_about)
        m_about = new AboutWindow(m_ctx, this);
    m_about->show();
    m_about->raise();
    return m_about;
}

void MainWindow::SetCaptionText(const QString& caption)
{
    setWindowTitle(caption);
}

QString MainWindow::CaptionText() const
{
    return windowTitle();
}

void MainWindow::SetPanelText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    ShowInPanel(panel, text);
    emit PanelChanged(panel, text);
}

QString MainWindow::PanelText(int panel) const
{
    return panel >= 1 && panel <= 5 ? m_panels[panel - 1]->text() : QString();
}

void MainWindow::ShowInPanel(int panel, const QString& text)
{
    // A screen reader reads each panel by its text when asked. Only a new status message is announced; the others
    // (the activity, the clock) change too often to be told each time.
    QLabel* label = m_panels[panel - 1];
    if (label->text() == text)
        return;
    label->setText(text);
    if (panel == 1) {
        QAccessibleEvent changed(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void MainWindow::SetWindowPlacementTwips(int left, int top, int width, int height)
{
    move(Pixels(left), Pixels(top));
    resize(qMax(1, Pixels(width)), qMax(1, Pixels(height)));
}

QRect MainWindow::WindowPlacementTwips() const
{
    if (isMinimized())
        return QRect(MinimisedPlacementTwips, MinimisedPlacementTwips, width() * TwipsPerPixel,
                     height() * TwipsPerPixel);
    // A maximised window is stored by the place and size it returns to.
    if (isMaximized() || isFullScreen()) {
        // The corner of the frame, as for a normal window.
        const QRect normal = normalGeometry();
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (normal.isValid())
            return QRect((normal.x() - frame.left()) * TwipsPerPixel, (normal.y() - frame.top()) * TwipsPerPixel,
                         normal.width() * TwipsPerPixel, normal.height() * TwipsPerPixel);
    }
    return QRect(x() * TwipsPerPixel, y() * TwipsPerPixel, width() * TwipsPerPixel, height() * TwipsPerPixel);
}

void MainWindow::SetListBackground(const QColor& colour)
{
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::AlternateBase, colour);
    m_view->setPalette(palette);
}

QColor MainWindow::ListBackground() const
{
    return m_view->palette().color(QPalette::Base);
}

void MainWindow::RefreshList()
{
    m_view->viewport()->update();
}

void MainWindow::SetTickInterval(int ms)
{
    m_timer1->setInterval(ms);
}

int MainWindow::TickInterval() const
{
    return m_timer1->interval();
}

void MainWindow::SetTickEnabled(bool enabled)
{
    if (enabled)
        m_timer1->start();
    else
        m_timer1->stop();
}

bool MainWindow::TickEnabled() const
{
    return m_timer1->isActive();
}

void MainWindow::SetTimer2Enabled(bool enabled)
{
    if (enabled && !m_timer2->isActive())
        m_timer2->start();
    else if (!enabled)
        m_timer2->stop();
}

bool MainWindow::Timer2Enabled() const
{
    return m_timer2->isActive();
}

void MainWindow::ShowCountryWindow()
{
    if (!m_country)
        m_country = new CountryWindow(m_ctx, this);
    m_country->show();
    m_country->raise();
}

void MainWindow::StartClipboardViewer()
{
    m_clipboard->StartClipboardViewer();
}

void MainWindow::EndClipboardViewer()
{
    m_clipboard->EndClipboardViewer();
}

void MainWindow::BuildMenu()
{
    m_menu->setObjectName(QStringLiteral("mnuOPTIONS"));
    const auto add = [this](const char* name, const QString& caption, void (MainWindow::*command)(),
                            const QKeySequence& key = {}) {
        QAction* action = m_menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, command);
        if (!key.isEmpty()) {
            // The menu shows the key; the window holds the action too, so the key works with the menu closed.
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
            action->setShortcutVisibleInContextMenu(true);
            addAction(action);
        }
    };
    add("mnuGroups", QStringLiteral("Group Manager"), &MainWindow::GroupManagerCommand);
    add("mnuAdd", QStringLiteral("Add Item"), &MainWindow::AddItemCommand, QKeySequence(Qt::Key_Insert));
    add("mnuREMOVE", QStringLiteral("Remove Item"), &MainWindow::RemoveItemCommand, QKeySequence(Qt::Key_Delete));
    m_menu->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
    add("mnuUpdate", QStringLiteral("Update All  Items"), &MainWindow::UpdateAllCommand, QKeySequence(Qt::Key_F5));
    add("mnuOpt", QStringLiteral("Options"), &MainWindow::OptionsCommand);
    add("mnuAddSeller", QStringLiteral("Add Seller Items"), &MainWindow::AddSellerCommand);
    m_menu->addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
    add("mnuHistory", QStringLiteral("Price History"), &MainWindow::PriceHistoryCommand,
        QKeySequence(Qt::CTRL | Qt::Key_H));
    add("mnuExport", QStringLiteral("Export…"), &MainWindow::ExportCommand);
    add("mnuImport", QStringLiteral("Import…"), &MainWindow::ImportCommand);
}

void MainWindow::SetUpKeysAndNames()
{
    m_view->installEventFilter(this);
    m_view->setAccessibleName(QStringLiteral("Watched auctions"));
    m_view->setAccessibleDescription(QStringLiteral(
        "Return opens the item's page, Space ticks the row for an alert, the Menu key shows the commands"));
    m_view->header()->setAccessibleName(QStringLiteral("Columns"));
    statusBar()->setAccessibleName(QStringLiteral("Status bar"));
    m_menu->setAccessibleName(QStringLiteral("Commands"));
    m_clipboard->setAccessibleName(QStringLiteral("Clipboard watcher"));

    // The sort arrow mirrors the list's own key and order, whoever changes them.
    QHeaderView* header = m_view->header();
    header->setSortIndicatorShown(true);
    const auto showSort = [this] {
        QHeaderView* header = m_view->header();
        const Qt::SortOrder order =
            m_model->SortOrder() == WatchListModel::Order::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        if (header->sortIndicatorSection() != m_model->SortKey() || header->sortIndicatorOrder() != order)
            header->setSortIndicator(m_model->SortKey(), order);
    };
    connect(m_model, &WatchListModel::SortChanged, this, showSort);
    // The header flips its arrow on a click by itself; a refused sort must not leave it flipped.
    connect(header, &QHeaderView::sortIndicatorChanged, this, showSort, Qt::QueuedConnection);
    showSort();
}

int MainWindow::SelectedRow() const
{
    // The list gives its first row the keyboard focus without selecting it; a key acts on that row too.
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        return selected.first().row();
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MainWindow::PopupMenuAtSelection()
{
    const int row = SelectedRow();
    QPoint place(0, 0);
    if (row >= 0) {
        const QRect cell = m_view->visualRect(m_model->index(row, WatchListModel::Description));
        if (cell.isValid())
            place = cell.bottomLeft();
        else
            place = m_view->visualRect(m_model->index(row, WatchListModel::ItemNumber)).bottomLeft();
    }
    m_menu->popup(m_view->viewport()->mapToGlobal(place));
}

void MainWindow::TickSelectedRow()
{
    const int row = SelectedRow();
    if (row >= 0)
        m_model->SetChecked(row, !m_model->Checked(row));
}

void MainWindow::BringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            const int row = SelectedRow();
            if (row >= 0 && !m_view->selectionModel()->isRowSelected(row, QModelIndex()))
                m_view->selectionModel()->select(m_model->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            OpenSelectedItem();
            return true;
        }
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            PopupMenuAtSelection();
            return true;
        }
        if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            TickSelectedRow();
            return true;
        }
        // The menu's keys come here only when the shortcut did not take them: a window that has the keyboard
        // without being the active one (focus given by a program, no window manager).
        if (modifiers == Qt::NoModifier) {
            for (QAction* action : actions()) {
                if (action->shortcut() == QKeySequence(key->key()) && action->isEnabled()) {
                    action->trigger();
                    return true;
                }
            }
        }
    } else if (watched == m_view && event->type() == QEvent::ContextMenu) {
        // The Menu key may come as a context-menu request instead of a key press; the mouse has its own way.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            PopupMenuAtSelection();
            return true;
        }
    }
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        ApplyLayout();
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                m_menu->popup(mouse->globalPosition().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                OpenSelectedItem();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::GroupManagerCommand()
{
    SharedState& st = m_ctx.state;
    if (st.Busy)
        return;
    // One manager at a time: a second would read a name file the first has yet to write.
    if (m_groups) {
        m_groups->raise();
        m_groups->activateWindow();
        return;
    }
    st.Busy = true;
    m_groups = new GroupManagerWindow(m_ctx, this);
    m_groups->Open();
    st.Busy = false;
}

void MainWindow::AddItemCommand()
{
    if (m_ctx.state.Busy)
        return;
    if (!RoomForItem(m_ctx))
        return;
    if (!m_addAuction)
        m_addAuction = new AddAuctionWindow(m_ctx, this);
    m_addAuction->show();
    m_addAuction->raise();
    m_addAuction->activateWindow();
}

void MainWindow::RemoveItemCommand()
{
    RemoveItem(m_ctx, [this](int row) { return m_view->selectionModel()->isRowSelected(row, QModelIndex()); });
}

void MainWindow::UpdateAllCommand()
{
    UpdateAllItems(m_ctx);
}

void MainWindow::OptionsCommand()
{
    // One window at a time: two would each save their own copy of the settings over the other's. Its load
    // waits with events running, so a second command can come before the first window exists.
    if (m_optionsOpening)
        return;
    if (m_options) {
        m_options->raise();
        m_options->activateWindow();
        return;
    }
    m_optionsOpening = true;
    m_options = new OptionsWindow(m_ctx, this);
    m_options->SetClipboardNotice(m_clipboardNotice);
    m_optionsOpening = false;
    if (!m_shuttingDown)
        m_options->show();
}

void MainWindow::AddSellerCommand()
{
    AddSellerItems(m_ctx);
}

void MainWindow::PriceHistoryCommand()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const auto number = static_cast<qint64>(LeadingNumber(m_model->Text(row, WatchListModel::ItemNumber)));
    if (number <= 0)
        return;
    if (QWidget* open = PriceHistory(number)) {
        open->raise();
        open->activateWindow();
        return;
    }
    m_historyWindows.removeIf([](const HistoryWindow& history) { return !history.window; });
    QString error;
    QWidget* window = CreatePriceHistoryWindow(m_ctx, number, this, &error);
    if (!window) {
        m_ctx.prompts->Notice(QStringLiteral("The Price History window cannot be shown: ") + error, ProgramName,
                              Prompts::Icon::Warning);
        return;
    }
    m_historyWindows.append({number, window});
    window->show();
}

QWidget* MainWindow::PriceHistory(qint64 number) const
{
    for (const HistoryWindow& history : m_historyWindows) {
        if (history.window && history.number == number)
            return history.window;
    }
    return nullptr;
}

void MainWindow::ExportCommand()
{
    ::ExportCommand(m_ctx);
}

void MainWindow::ImportCommand()
{
    if (m_ctx.state.Busy)
        return;
    ::ImportCommand(m_ctx);
}

void MainWindow::OpenSelectedItem()
{
    std::optional<QString> number;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        number = m_model->Text(selected.first().row(), WatchListModel::ItemNumber);
    OpenItemPage(m_ctx, number);
}

void MainWindow::ShowAbout()
{
    ShowAboutWindow();
}

QPoint MainWindow::CursorPosition() const
{
    return QCursor::pos();
}

void MainWindow::RequestClose()
{
    if (!m_shuttingDown)
        QTimer::singleShot(0, this, &QWidget::close);
}

AddAuctionWindow* MainWindow::AddItemWindow() const
{
    return m_addAuction;
}

GroupManagerWindow* MainWindow::GroupManager() const
{
    return m_groups;
}

OptionsWindow* MainWindow::Options() const
{
    return m_options;
}
