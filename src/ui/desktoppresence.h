// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MainWindow;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ResumeWatch;
class SleepInhibitor;
struct AppContext;

// Whether the window's close keeps the program running in the tray, and whether a start with the session starts it
// minimised: both off unless chosen in the options.
bool TrayKeepChosen(AppContext& ctx);
void SetTrayKeepChosen(AppContext& ctx, bool chosen);
bool StartMinimisedChosen(AppContext& ctx);
void SetStartMinimisedChosen(AppContext& ctx, bool chosen);

// The program's presence on the desktop beside its window: the status icon in the tray (where the desktop has
// one), the sleep inhibition while a ticked auction is within its alert time, and the catch-up when the computer
// wakes. The main window makes it once it has loaded its services and asks it how to show itself and whether a
// close ends the program.
class DesktopPresence : public QObject
{
    Q_OBJECT

public:
    // The inhibitor is the desktop's unless one is given.
    DesktopPresence(MainWindow& window, AppContext& ctx, SleepInhibitor* inhibitor);
    ~DesktopPresence() override;

    // Shows the main window at the end of the start: minimised (or in the tray alone) when started with the
    // session and so chosen, else as usual.
    void ShowAtStart(bool autostarted);
    // True when a close from the window manager should only hide the window: chosen, and the tray is there.
    bool KeepsRunningOnClose();
    // Gives back the inhibition and takes the icon away; the program is ending.
    void Closing();

    // The status icon, or none where the desktop has no tray; its menu, made either way.
    QSystemTrayIcon* Tray() const { return m_tray; }
    QMenu* TrayMenu() const { return m_menu; }
    // What the icon's tool tip says, and whether it shows an alert; kept whether or not there is a tray.
    QString ToolTip() const { return m_toolTip; }
    // The same as given to the tray, where it may be read as markup.
    QString TrayToolTip() const { return m_trayToolTip; }
    bool AlertShown() const { return m_alert; }

    // Looks at the list again at once (the inhibition, the tool tip and the icon).
    void Refresh();

private:
    void ScheduleRefresh();
    void MakeTray();
    void OnResumed();
    void ToggleWindow();
    // Whether a command from the tray may run now: as the window's own, not while it loads or a modal window is up.
    bool CommandsAllowed() const;
    // Enables the menu's commands as the window's state allows.
    void FollowWindow();

    MainWindow& m_window;
    AppContext& m_ctx;
    SleepInhibitor* m_inhibitor;
    std::unique_ptr<SleepInhibitor> m_ownInhibitor;
    ResumeWatch* m_resume;
    QTimer* m_refresh;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_show = nullptr;
    QAction* m_update = nullptr;
    QAction* m_exit = nullptr;
    QString m_toolTip;
    QString m_trayToolTip;
    bool m_alert = false;
    bool m_closing = false;
};
