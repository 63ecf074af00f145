// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Clipboard;

// ctlClipboard: raises ClipboardChanged for every change of the clipboard's content while started, and on
// a double-click whether started or not. It does not read the clipboard. What is on the clipboard when it
// starts raises nothing, since only changes are reported.
class ClipboardWatcher : public QWidget
{
    Q_OBJECT

public:
    // Watches the desktop's clipboard.
    explicit ClipboardWatcher(QWidget* parent = nullptr);
    // Watches the given clipboard, which must outlive the watcher.
    ClipboardWatcher(Clipboard& clipboard, QWidget* parent);
    ~ClipboardWatcher() override;

    // Both may be called in any order and any number of times.
    void StartClipboardViewer();
    void EndClipboardViewer();
    bool ViewerStarted() const { return m_viewerStarted; }

signals:
    void ClipboardChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Clipboard* m_clipboard;
    QMetaObject::Connection m_connection;
    bool m_viewerStarted = false;
};
