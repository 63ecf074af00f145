// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

// The placement WindowPlacementTwips gives while the window is minimised: such a placement is not stored.
inline constexpr int MinimisedPlacementTwips = -48000;

// What the program's routines ask of the main window: caption, status panels, placement, list colour,
// the two timers, the country window and the request to close. The main window implements it; keeping it
// abstract lets the routines live in the core library without widgets.
class Shell
{
public:
    virtual ~Shell() = default;

    virtual void SetCaptionText(const QString& caption) = 0;
    virtual QString CaptionText() const = 0;
    // Panels 1 (status text), 2 (activity) and 3 (total) of the status bar.
    virtual void SetPanelText(int panel, const QString& text) = 0;
    virtual QString PanelText(int panel) const = 0;
    // Placement in twips: the normal placement beneath a maximised window, MinimisedPlacementTwips for left and top
    // while the window is minimised.
    virtual void SetWindowPlacementTwips(int left, int top, int width, int height) = 0;
    virtual QRect WindowPlacementTwips() const = 0;
    // The width in twips a first-run window needs to show every column whole; 0 when any width will do.
    virtual int FittingWindowWidthTwips() const { return 0; }
    virtual void SetListBackground(const QColor& colour) = 0;
    virtual QColor ListBackground() const = 0;
    // Redraws the list at once.
    virtual void RefreshList() = 0;
    // Timer1, the tick.
    virtual void SetTickInterval(int ms) = 0;
    virtual int TickInterval() const = 0;
    virtual void SetTickEnabled(bool enabled) = 0;
    virtual bool TickEnabled() const = 0;
    // Timer2, the minute timer after repeated failed fetches.
    virtual void SetTimer2Enabled(bool enabled) = 0;
    virtual bool Timer2Enabled() const = 0;
    // Shows the first-run country window without blocking.
    virtual void ShowCountryWindow() = 0;
    // The clipboard watcher ctlClipboard1; both calls may come in any order and any number of times.
    virtual void StartClipboardViewer() = 0;
    virtual void EndClipboardViewer() = 0;
    // Opens the About window without blocking.
    virtual void ShowAbout() = 0;
    // The mouse pointer's screen position in pixels.
    virtual QPoint CursorPosition() const = 0;
    // Asks the main window to close (the shutdown sequence runs once).
    virtual void RequestClose() = 0;
};
