// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboardwatcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

#include "platform/twips.h"

namespace {

constexpr int SideTwips = 480;

} // namespace

ClipboardWatcher::ClipboardWatcher(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlClipboard1"));
    resize(Pixels(SideTwips), Pixels(SideTwips));
}

ClipboardWatcher::~ClipboardWatcher()
{
    EndClipboardViewer();
}

void ClipboardWatcher::StartClipboardViewer()
{
    if (m_viewerStarted)
        return;
    // Only the CLIPBOARD selection counts: the mouse selection changes with every highlight.
    m_connection = connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            emit ClipboardChanged();
    });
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
    if (width() != side || height() != side)
        resize(side, side);
}
