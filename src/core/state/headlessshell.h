// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/state/shell.h"

// A shell without a window: it keeps what it is given and shows nothing, for programs that run the core
// without a main window (the profile tool) and for tests. The country window counts as answered at once.
class HeadlessShell : public Shell
{
public:
    void SetCaptionText(const QString& caption) override { m_caption = caption; }
    QString CaptionText() const override { return m_caption; }
    void SetPanelText(int panel, const QString& text) override;
    QString PanelText(int panel) const override;
    void SetWindowPlacementTwips(int left, int top, int width, int height) override;
    QRect WindowPlacementTwips() const override { return m_placement; }
    void SetListBackground(const QColor& colour) override { m_background = colour; }
    QColor ListBackground() const override { return m_background; }
    void RefreshList() override {}
    void SetTickInterval(int ms) override { m_tickInterval = ms; }
    int TickInterval() const override { return m_tickInterval; }
    void SetTickEnabled(bool enabled) override { m_tickEnabled = enabled; }
    bool TickEnabled() const override { return m_tickEnabled; }
    void SetTimer2Enabled(bool enabled) override { m_timer2Enabled = enabled; }
    bool Timer2Enabled() const override { return m_timer2Enabled; }
    void ShowCountryWindow() override {}
    void StartClipboardViewer() override { m_viewerStarted = true; }
    void EndClipboardViewer() override { m_viewerStarted = false; }
    void ShowAbout() override {}
    QPoint CursorPosition() const override { return m_cursor; }
    void RequestClose() override {}

    bool ViewerStarted() const { return m_viewerStarted; }
    void SetCursorPosition(QPoint position) { m_cursor = position; }

private:
    QString m_caption;
    QString m_panels[5];
    QRect m_placement;
    QColor m_background;
    int m_tickInterval = 5000;
    bool m_tickEnabled = false;
    bool m_timer2Enabled = false;
    bool m_viewerStarted = false;
    QPoint m_cursor;
};
