// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "core/state/context.h"
#include "core/state/shell.h"

class QLabel;
class QMenu;
class QTimer;
class QTreeView;
class InstanceLock;
class Notifier;
class WatchListModel;
class CountryWindow;
class DesktopPresence;
class SleepInhibitor;
class AboutWindow;
class AddAuctionWindow;
class ClipboardWatcher;
class GroupManagerWindow;
class HistoryStore;
class OptionsWindow;

// Talvon1, the main window: the watch list LV1, the status bar SB1, the tick Timer1, the minute timer
// Timer2 and the pop-up menu. It wires the pieces; the routines live in the subsystem folders.
class MainWindow : public QMainWindow, public Shell
{
    Q_OBJECT

public:
    // Takes the given services and makes those left empty; the lock file defaults to the runtime folder's.
    explicit MainWindow(const Services& services = {}, const QString& lockPath = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when another instance runs (the window then closes itself).
    bool Load();

    AppContext& Context() { return m_ctx; }
    // Told once in the status bar when the window is first shown, and beside "Active clipboard" in the options
    // window: where copies in other windows are not seen. Set before Load().
    void SetClipboardNotice(const QString& notice) { m_clipboardNotice = notice; }
    QString ClipboardNotice() const { return m_clipboardNotice; }
    // The notice changed while the program runs (the compositor's clipboard lost or back): told in the status bar
    // and beside "Active clipboard" at once.
    void ShowClipboardNotice(const QString& notice);
    WatchListModel* List() const { return m_model; }
    QTreeView* ListView() const { return m_view; }
    QTimer* Timer1() const { return m_timer1; }
    QTimer* Timer2() const { return m_timer2; }
    QMenu* PopupMenu() const { return m_menu; }
    ClipboardWatcher* Watcher() const { return m_clipboard; }
    AboutWindow* ShowAboutWindow();

    // The pop-up menu's commands.
    void GroupManagerCommand();
    void AddItemCommand();
    void RemoveItemCommand();
    void UpdateAllCommand();
    void OptionsCommand();
    void AddSellerCommand();
    // "Price History" of the selected row; "Export…" and "Import…" of the open group.
    void PriceHistoryCommand();
    void ExportCommand();
    void ImportCommand();
    // The Price History window open for the auction, if any.
    QWidget* PriceHistory(qint64 number) const;
    HistoryStore* History() const { return m_history; }
    // Opens the selected row's item page in the browser.
    void OpenSelectedItem();
    AddAuctionWindow* AddItemWindow() const;
    GroupManagerWindow* GroupManager() const;
    OptionsWindow* Options() const;

    // The desktop notifications of alerts; tests give their own before Load, else the desktop's is used.
    void SetNotifier(Notifier* notifier) { m_notifier = notifier; }
    // The sleep inhibition during alerts; tests give their own before Load, else the desktop's is used.
    void SetSleepInhibitor(SleepInhibitor* inhibitor) { m_inhibitor = inhibitor; }
    // Started with the session (its autostart entry): the window may start minimised. Set before Load().
    void SetAutostarted(bool autostarted) { m_autostarted = autostarted; }
    // The tray icon, the sleep inhibition and the catch-up after a sleep; made by Load().
    DesktopPresence* Presence() const { return m_presence; }
    // How a minimised window asks for attention on an alert; tests replace it.
    void SetAttentionRequest(std::function<void()> request) { m_attention = std::move(request); }
    // A column's width at load: the design width, widened until the widest text of its kind fits in this
    // desktop's font.
    int ColumnWidthPixels(int column) const;
    // Raises the window to the front, from minimised too.
    void BringToFront();

    // How the process ends after the shutdown sequence; tests replace it.
    void SetEndProcess(std::function<void()> endProcess) { m_endProcess = std::move(endProcess); }
    bool ShutdownDone() const { return m_shutdownDone; }

    // Shell
    void SetCaptionText(const QString& caption) override;
    QString CaptionText() const override;
    void SetPanelText(int panel, const QString& text) override;
    QString PanelText(int panel) const override;
    void SetWindowPlacementTwips(int left, int top, int width, int height) override;
    QRect WindowPlacementTwips() const override;
    int FittingWindowWidthTwips() const override;
    void SetListBackground(const QColor& colour) override;
    QColor ListBackground() const override;
    void RefreshList() override;
    void SetTickInterval(int ms) override;
    int TickInterval() const override;
    void SetTickEnabled(bool enabled) override;
    bool TickEnabled() const override;
    void SetTimer2Enabled(bool enabled) override;
    bool Timer2Enabled() const override;
    void ShowCountryWindow() override;
    void StartClipboardViewer() override;
    void EndClipboardViewer() override;
    void ShowAbout() override;
    QPoint CursorPosition() const override;
    void RequestClose() override;

    // Column header click (column 0 to 5).
    void ColumnClick(int column);

signals:
    // A status bar panel (1 to 3) was given a text.
    void PanelChanged(int panel, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartMonitoring();
    void OnTick();
    void OnTimer2();
    void ApplyLayout();
    // Writes a status bar panel (1 to 5) and gives it the accessible name a screen reader reads.
    void ShowInPanel(int panel, const QString& text);
    // The list's frame and scroll bar, and the other columns, in pixels: what the description leaves.
    int ListChrome();
    int OtherColumnsWidth() const;
    void Shutdown();
    void BuildMenu();
    void SetUpKeysAndNames();
    void PopupMenuAtSelection();
    void TickSelectedRow();
    int SelectedRow() const;

    AppContext m_ctx;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<SettingsStore> m_ownSettings;
    std::unique_ptr<Prompts> m_ownPrompts;
    std::unique_ptr<SoundPlayer> m_ownSound;
    std::unique_ptr<Launcher> m_ownLauncher;
    std::unique_ptr<Clipboard> m_ownClipboard;
    std::unique_ptr<InstanceLock> m_lock;
    QString m_lockPath;

    WatchListModel* m_model;
    QTreeView* m_view;
    QLabel* m_panels[5];
    QTimer* m_timer1;
    QTimer* m_timer2;
    QTimer* m_clockTimer;
    QMenu* m_menu;
    ClipboardWatcher* m_clipboard;
    QString m_clipboardNotice;
    bool m_clipboardNoticeShown = false;
    QPointer<AddAuctionWindow> m_addAuction;
    QPointer<GroupManagerWindow> m_groups;
    QPointer<OptionsWindow> m_options;
    bool m_optionsOpening = false;
    QPointer<CountryWindow> m_country;
    QPointer<AboutWindow> m_about;
    HistoryStore* m_history;
    struct HistoryWindow
    {
        qint64 number;
        QPointer<QWidget> window;
    };
    QList<HistoryWindow> m_historyWindows;
    Notifier* m_notifier = nullptr;
    std::unique_ptr<Notifier> m_alertNotifier;
    std::function<void()> m_attention;
    SleepInhibitor* m_inhibitor = nullptr;
    DesktopPresence* m_presence = nullptr;
    bool m_autostarted = false;
    std::function<void()> m_endProcess;
    bool m_shuttingDown = false;
    bool m_shutdownDone = false;
};
