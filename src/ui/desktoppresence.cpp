// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktoppresence.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include <optional>

#include "core/monitor/cycle.h"
#include "core/monitor/keepawake.h"
#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/settings.h"
#include "platform/power.h"
#include "platform/regional.h"
#include "ui/mainwindow.h"

namespace {

using Col = WatchListModel::Column;

const QString KeyTray = QStringLiteral("TRAY");
const QString KeyStartMinimised = QStringLiteral("STARTMIN");

bool ReadFlag(AppContext& ctx, const QString& key, bool missing)
{
    return LeadingNumber(ReadOption(ctx, key, missing ? QStringLiteral("1") : QStringLiteral("0"))) != 0;
}

void WriteFlag(AppContext& ctx, const QString& key, bool on)
{
    WriteOption(ctx, key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString WithoutAlertMark(QString title)
{
    return title.startsWith(TextAlert) ? title.mid(TextAlert.size()) : title;
}

// The program's icon with a red mark in its corner: a ticked auction is within its alert time.
QIcon AlertIcon(const QIcon& icon)
{
    QIcon marked;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull()) {
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, qMax(1, size / 16)));
        painter.setBrush(QColor(0xD0, 0x10, 0x10));
        const int dot = size / 2;
        painter.drawEllipse(size - dot - 1, size - dot - 1, dot, dot);
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

} // namespace

bool TrayKeepChosen(AppContext& ctx)
{
    return ReadFlag(ctx, KeyTray, false);
}

void SetTrayKeepChosen(AppContext& ctx, bool chosen)
{
    WriteFlag(ctx, KeyTray, chosen);
}

bool StartMinimisedChosen(AppContext& ctx)
{
    return ReadFlag(ctx, KeyStartMinimised, false);
}

void SetStartMinimisedChosen(AppContext& ctx, bool chosen)
{
    WriteFlag(ctx, KeyStartMinimised, chosen);
}

DesktopPresence::DesktopPresence(MainWindow& window, AppContext& ctx, SleepInhibitor* inhibitor)
    : QObject(&window)
    , m_window(window)
    , m_ctx(ctx)
    , m_inhibitor(inhibitor)
    , m_resume(new ResumeWatch(this))
    , m_refresh(new QTimer(this))
{
    if (!m_inhibitor) {
        m_ownInhibitor = std::make_unique<DesktopSleepInhibitor>();
        m_inhibitor = m_ownInhibitor.get();
    }
    // Many cells change in one tick; one look at the list after them is enough.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &DesktopPresence::Refresh);
    QAbstractItemModel* list = m_window.List();
    connect(list, &QAbstractItemModel::dataChanged, this, &DesktopPresence::ScheduleRefresh);
    connect(list, &QAbstractItemModel::rowsRemoved, this, &DesktopPresence::ScheduleRefresh);
    connect(list, &QAbstractItemModel::rowsInserted, this, &DesktopPresence::ScheduleRefresh);
    connect(list, &QAbstractItemModel::modelReset, this, &DesktopPresence::ScheduleRefresh);
    connect(list, &QAbstractItemModel::layoutChanged, this, &DesktopPresence::ScheduleRefresh);
    // Time alone moves a row into its alert time or past its end, and an option may have changed.
    connect(m_window.Timer1(), &QTimer::timeout, this, &DesktopPresence::ScheduleRefresh);
    connect(m_resume, &ResumeWatch::Resumed, this, &DesktopPresence::OnResumed);
    MakeTray();
    Refresh();
}

DesktopPresence::~DesktopPresence() = default;

void DesktopPresence::MakeTray()
{
    // The menu is made whether or not there is a tray to carry it, so that it can be looked at anywhere.
    m_menu = new QMenu(&m_window);
    m_menu->setObjectName(QStringLiteral("mnuTray"));
    m_menu->setAccessibleName(QStringLiteral("Talvon tray menu"));
    // The tray stays live while the window is loading or a modal window is up; its commands wait as the
    // window's own do.
    m_show = m_menu->addAction(QStringLiteral("Show Talvon"));
    m_show->setObjectName(QStringLiteral("mnuTrayShow"));
    connect(m_show, &QAction::triggered, this, [this] {
        if (!m_ctx.state.StartingUp)
            m_window.BringToFront();
    });
    m_update = m_menu->addAction(QStringLiteral("Update All"));
    m_update->setObjectName(QStringLiteral("mnuTrayUpdate"));
    connect(m_update, &QAction::triggered, this, [this] {
        if (CommandsAllowed())
            m_window.UpdateAllCommand();
    });
    m_menu->addSeparator();
    m_exit = m_menu->addAction(QStringLiteral("Exit"));
    m_exit->setObjectName(QStringLiteral("mnuTrayExit"));
    // Not the window manager's close: the program ends as closing the window ends it when no tray keeps it.
    connect(m_exit, &QAction::triggered, this, [this] {
        if (!QApplication::activeModalWidget())
            m_window.RequestClose();
    });
    connect(m_menu, &QMenu::aboutToShow, this, &DesktopPresence::FollowWindow);
    FollowWindow();

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ToggleWindow();
    });
    m_tray->show();
}

bool DesktopPresence::CommandsAllowed() const
{
    const SharedState& st = m_ctx.state;
    return !st.StartingUp && !st.DialogOpen && !st.Closing && m_window.isEnabled() &&
           !QApplication::activeModalWidget();
}

void DesktopPresence::FollowWindow()
{
    // Until the start ends the window shows itself as chosen (perhaps minimised); the tray does not undo that.
    m_show->setEnabled(!m_ctx.state.StartingUp);
    m_update->setEnabled(CommandsAllowed());
    // A modal window holds back the window's own close too.
    m_exit->setEnabled(!QApplication::activeModalWidget());
}

void DesktopPresence::ToggleWindow()
{
    if (m_ctx.state.StartingUp)
        return;
    // A window the user is looking at goes to the tray; any other comes to the front.
    if (m_window.isVisible() && !m_window.isMinimized() && m_window.isActiveWindow())
        m_window.hide();
    else
        m_window.BringToFront();
}

void DesktopPresence::ShowAtStart(bool autostarted)
{
    if (!autostarted || !StartMinimisedChosen(m_ctx)) {
        m_window.show();
        return;
    }
    if (m_tray && TrayKeepChosen(m_ctx))
        return;
    m_window.showMinimized();
}

bool DesktopPresence::KeepsRunningOnClose()
{
    return m_tray && m_tray->isVisible() && !m_closing && TrayKeepChosen(m_ctx);
}

void DesktopPresence::Closing()
{
    m_closing = true;
    m_refresh->stop();
    if (m_inhibitor->Holding())
        m_inhibitor->ReleaseBeforeExit();
    if (m_tray)
        m_tray->hide();
}

void DesktopPresence::ScheduleRefresh()
{
    if (!m_closing)
        m_refresh->start();
}

void DesktopPresence::Refresh()
{
    if (m_closing)
        return;
    KeepAwakeStep(m_ctx, *m_inhibitor);

    // The next ticked auction to end, and whether any ticked one is within its alert time.
    const WatchListModel& list = *m_ctx.list;
    const QDateTime now = CorrectedNow(m_ctx);
    std::optional<QDateTime> soonest;
    int next = -1;
    bool alert = false;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (!list.Checked(row) || list.Text(row, Col::TimeRemaining) == TextEnded)
            continue;
        const auto end = ParseDateTime(list.Text(row, Col::Ends));
        if (!end || *end <= now)
            continue;
        alert = alert || MinuteCount(now, *end) < m_ctx.state.Options.AlertMinutes + 1;
        if (!soonest || *end < *soonest) {
            soonest = end;
            next = row;
        }
    }
    m_toolTip = next < 0 ? QStringLiteral("No ticked auction")
                         : QStringLiteral("%1 \u2014 %2")
                               .arg(WithoutAlertMark(list.Text(next, Col::Description)),
                                    list.Text(next, Col::TimeRemaining).trimmed());
    const bool alertChanged = alert != m_alert;
    m_alert = alert;
    // A seller's title may look like markup, which a tray host would draw as such (the tool tip of a
    // StatusNotifierItem, Qt's own): it is then given escaped, as rich text, so that it reads as written.
    m_trayToolTip =
        Qt::mightBeRichText(m_toolTip) ? QStringLiteral("<qt>%1</qt>").arg(m_toolTip.toHtmlEscaped()) : m_toolTip;
    FollowWindow();
    if (!m_tray)
        return;
    if (m_tray->toolTip() != m_trayToolTip)
        m_tray->setToolTip(m_trayToolTip);
    if (alertChanged || m_tray->icon().isNull())
        m_tray->setIcon(m_alert ? AlertIcon(QApplication::windowIcon()) : QApplication::windowIcon());
}

void DesktopPresence::OnResumed()
{
    SharedState& st = m_ctx.state;
    if (st.Closing)
        return;
    // The next tick catches up; it comes now rather than a tick interval later.
    st.ResumeDue = true;
    if (m_window.Timer1()->isActive())
        QTimer::singleShot(0, &m_window, [this] {
            if (!m_ctx.state.Closing)
                Tick(m_ctx);
        });
}
