// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboardwatcher.h"

#include <QMouseEvent>

#include "platform/clipboard.h"
#include "platform/twips.h"

namespace {

constexpr int SideTwips = 480;

} // namespace

// This delegating constructor creates the desktop clipboard on the heap. Parenting it to the
// watcher deletes it together with the watcher, which meets the other constructor's outlive rule.
ClipboardWatcher::ClipboardWatcher(QWidget* parent)
    : ClipboardWatcher(*new SystemClipboard, parent)
{
    m_clipboard->setParent(this);
}

ClipboardWatcher::ClipboardWatcher(Clipboard& clipboard, QWidget* parent)
    : QWidget(parent)
    , m_clipboard(&clipboard)
{
    setObjectName(QStringLiteral("ctlClipboard1"));
    // 480 twips is a 32-pixel square.
    resize(Pixels(SideTwips), Pixels(SideTwips));
}

ClipboardWatcher::~ClipboardWatcher()
{
    // The watcher disconnects before it is destroyed. If it was never started, this does nothing.
    EndClipboardViewer();
}

void ClipboardWatcher::StartClipboardViewer()
{
    // The guard keeps a second start from adding a second connection, which would raise the signal
    // twice for each change.
    if (m_viewerStarted)
        return;
    // The clipboard reports the CLIPBOARD selection only: the mouse selection changes with every highlight.
    m_connection = connect(m_clipboard, &Clipboard::Changed, this, &ClipboardWatcher::ClipboardChanged);
    m_viewerStarted = true;
}

void ClipboardWatcher::EndClipboardViewer()
{
    if (!m_viewerStarted)
        return;
    disconnect(m_connection);
    m_viewerStarted = false;
}

void ClipboardWatcher::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit ClipboardChanged();
}

void ClipboardWatcher::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int side = Pixels(SideTwips);
    // Any other size snaps back to 32 by 32. The resize it causes already matches, so it does not
    // repeat.
    if (width() != side || height() != side)
        resize(side, side);
}
