// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopoptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "core/monitor/keepawake.h"
#include "core/state/services.h"
#include "platform/autostart.h"
#include "ui/desktoppresence.h"

namespace {

// The caption doubles as the accessible name and the tip as the accessible description, so a
// screen reader gets the same text as a sighted user.
QCheckBox* MakeBox(QWidget* parent, const QString& name, const QString& caption, const QString& tip)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setAccessibleName(caption);
    box->setAccessibleDescription(tip);
    return box;
}

} // namespace

DesktopOptionsFrame::DesktopOptionsFrame(AppContext& ctx, QWidget* parent)
    : QGroupBox(QStringLiteral("Desktop"), parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrameDesktop"));
    m_chkAutostart = MakeBox(this, QStringLiteral("chkAutostart"), QStringLiteral("Start Talvon when I log in"),
                             QStringLiteral("If selected, the desktop starts Talvon when you log in."));
    m_chkStartMinimised =
        MakeBox(this, QStringLiteral("chkStartMinimised"), QStringLiteral("Start minimised at log-in"),
                QStringLiteral("If selected, Talvon started at log-in starts minimised (in the tray, when it is kept "
                               "there)."));
    m_chkKeepAwake =
        MakeBox(this, QStringLiteral("chkKeepAwake"), QStringLiteral("Keep computer awake during alerts"),
                QStringLiteral("If selected, the computer does not sleep while a ticked item is within its alert "
                               "time."));
    m_chkTray = MakeBox(this, QStringLiteral("chkTray"), QStringLiteral("Keep in the tray when closed"),
                        QStringLiteral("If selected, closing the window leaves Talvon running in the tray; Exit in "
                                       "the tray's menu ends it."));
    // Start-minimised is indented 16 pixels under the autostart box, since it applies only to a
    // start at log-in.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(0);
    column->addWidget(m_chkAutostart);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(16);
    indented->addWidget(m_chkStartMinimised);
    column->addLayout(indented);
    column->addWidget(m_chkKeepAwake);
    column->addWidget(m_chkTray);
    column->addStretch();
    // The start-minimised box is enabled only while autostart is ticked.
    connect(m_chkAutostart, &QCheckBox::toggled, m_chkStartMinimised, &QWidget::setEnabled);
    // The tray box is still offered when no tray is available; only its tip says so. Availability
    // is checked once, when the frame is built.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        m_chkTray->setToolTip(m_chkTray->toolTip() + QStringLiteral(" This desktop shows no tray at present."));
}

void DesktopOptionsFrame::Load()
{
    // Whether the entry was there is remembered at Load. Save compares against this, not against
    // the disk as it is at Save.
    m_entryFound = AutostartEntryPresent();
    m_chkAutostart->setChecked(m_entryFound);
    // Load sets the enabled state itself, because setChecked to an unchanged value emits no
    // toggled signal, so the connection alone would leave the box as built.
    m_chkStartMinimised->setChecked(StartMinimisedChosen(m_ctx));
    m_chkStartMinimised->setEnabled(m_chkAutostart->isChecked());
    m_chkKeepAwake->setChecked(KeepAwakeChosen(m_ctx));
    m_chkTray->setChecked(TrayKeepChosen(m_ctx));
}

// An entry is written only when the box is ticked and no entry exists now. It is removed only when
// the box is unticked and an entry was found at Load, so an entry that appears after Load while
// the box is unticked stays.
void DesktopOptionsFrame::Save()
{
    // An entry found there is left as it is: the user or the desktop may have edited it.
    // A folder the user cannot write to is said at once: otherwise the box reads as done and nothing starts Talvon.
    if (m_chkAutostart->isChecked() && !AutostartEntryPresent()) {
        // The entry starts the running executable's own path.
        if (!WriteAutostartEntry(QCoreApplication::applicationFilePath()))
            SetStatus(m_ctx, QStringLiteral("!The log-in start could not be written: ") + AutostartEntryPath());
    } else if (!m_chkAutostart->isChecked() && m_entryFound) {
        if (!RemoveAutostartEntry())
            SetStatus(m_ctx, QStringLiteral("!The log-in start could not be removed: ") + AutostartEntryPath());
    }
    // All three values are written on every Save, whether or not they changed.
    SetStartMinimisedChosen(m_ctx, m_chkStartMinimised->isChecked());
    SetKeepAwakeChosen(m_ctx, m_chkKeepAwake->isChecked());
    SetTrayKeepChosen(m_ctx, m_chkTray->isChecked());
}
