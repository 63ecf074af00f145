// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard interface: the desktop's clipboard through Qt reports the CLIPBOARD selection only, the
// watcher follows whichever clipboard it is given, and the capture reads its number through the interface.
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "core/commands/capture.h"
#include "coreharness.h"
#include "ui/clipboardwatcher.h"

using namespace Qt::StringLiterals;

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void systemClipboardReportsTheClipboardSelection();
    void watcherFollowsTheGivenClipboard();
    void captureReadsThroughTheInterface();
};

void TestClipboard::systemClipboardReportsTheClipboardSelection()
{
    SystemClipboard clipboard;
    QSignalSpy changed(&clipboard, &Clipboard::Changed);
    QGuiApplication::clipboard()->setText(u"1234567890"_s, QClipboard::Clipboard);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(clipboard.Text(), u"1234567890"_s);
    // The mouse selection is not the clipboard.
    QGuiApplication::clipboard()->setText(u"highlighted"_s, QClipboard::Selection);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(clipboard.Text(), u"1234567890"_s);
}

void TestClipboard::watcherFollowsTheGivenClipboard()
{
    FakeClipboard clipboard;
    QWidget parent;
    auto* watcher = new ClipboardWatcher(clipboard, &parent);
    QSignalSpy spy(watcher, &ClipboardWatcher::ClipboardChanged);
    clipboard.SetText(u"first"_s);
    QCOMPARE(spy.count(), 0);
    watcher->StartClipboardViewer();
    watcher->StartClipboardViewer();
    clipboard.SetText(u"second"_s);
    QCOMPARE(spy.count(), 1);
    watcher->EndClipboardViewer();
    clipboard.SetText(u"third"_s);
    QCOMPARE(spy.count(), 1);
}

void TestClipboard::captureReadsThroughTheInterface()
{
    CoreHarness h;
    h.ctx.state.Options.ClipboardActive = true;
    // While the list is busy a copied number is queued, not fetched.
    h.ctx.state.Busy = true;
    h.clipboard.SetText(u"1100000004 is the lot"_s);
    CaptureClipboard(h.ctx);
    QCOMPARE(h.ctx.state.PendingCount, qint16(1));
    QCOMPARE(h.ctx.state.PendingItems[0], 1100000004.0);
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
