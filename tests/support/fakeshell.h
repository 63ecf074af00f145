// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/state/headlessshell.h"
#include "platform/clipboard.h"

// A shell for core tests: keeps what it is given, like the headless one, and counts the requests a main
// window would answer with a window or a close.
class FakeShell : public HeadlessShell
{
public:
    void ShowCountryWindow() override { ++countryWindows; }
    void ShowAbout() override { ++aboutWindows; }
    void RequestClose() override { ++closeRequests; }
    void StartClipboardViewer() override
    {
        ++viewerStarts;
        HeadlessShell::StartClipboardViewer();
    }
    void EndClipboardViewer() override
    {
        ++viewerEnds;
        HeadlessShell::EndClipboardViewer();
    }

    int countryWindows = 0;
    int aboutWindows = 0;
    int closeRequests = 0;
    int viewerStarts = 0;
    int viewerEnds = 0;
};

// A clipboard whose text the test sets; each SetText is one change.
class FakeClipboard : public Clipboard
{
public:
    QString Text() const override { return m_text; }
    void SetText(const QString& text)
    {
        m_text = text;
        emit Changed();
    }

private:
    QString m_text;
};
