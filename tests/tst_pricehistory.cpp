// SPDX-License-Identifier: GPL-3.0-or-later
// The Price History window on the offscreen platform: opened from the pop-up menu on the selected row, it draws
// the samples in order, follows new ones while open and leaves the watch running.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

#include <sys/inotify.h>
#include <unistd.h>

#include "core/monitor/cycle.h"
#include "core/monitor/itemupdate.h"
#include "core/state/services.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/history.h"
#include "siteharness.h"
#include "ui/pricehistory.h"
#include "ui/pricehistorywindow.h"

using namespace Qt::StringLiterals;

namespace {

// Whether a file is opened or read while this watches it.
class FileWatch
{
public:
    explicit FileWatch(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Valid() const { return m_fd >= 0; }
    // True when the file was touched since the last call.
    bool Touched()
    {
        char buffer[4096];
        bool any = false;
        while (read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
};

qreal Ms(const QDateTime& t)
{
    return static_cast<qreal>(t.toMSecsSinceEpoch());
}

// The window's series against the store's samples: a point per sample in order, the bid holding until the next.
void CheckSeries(PriceHistoryWindow* window, const QList<HistorySample>& samples)
{
    const QList<QPointF> counts = window->BidCounts()->points();
    QCOMPARE(counts.size(), samples.size() * 2 - 1);
    const QList<QPointF> steps = window->BidSteps()->points();
    QVERIFY(steps.size() >= samples.size() * 2 - 1);
    for (int i = 0; i < samples.size(); ++i) {
        QCOMPARE(counts[2 * i], QPointF(Ms(samples[i].time), samples[i].bids));
        QCOMPARE(steps[2 * i], QPointF(Ms(samples[i].time), MoneyToDouble(samples[i].highBid)));
        if (i > 0) {
            QCOMPARE(counts[2 * i - 1], QPointF(Ms(samples[i].time), samples[i - 1].bids));
            QCOMPARE(steps[2 * i - 1], QPointF(Ms(samples[i].time), MoneyToDouble(samples[i - 1].highBid)));
        }
    }
    // Few readings: counts are written at their points where they have room, never two on top of each other.
    const QList<QPointF> labels = window->CountLabels()->points();
    QVERIFY(!labels.isEmpty());
    QVERIFY(window->CountLabels()->pointLabelsVisible());
    const qreal room = window->fontMetrics().horizontalAdvance(u"000"_s);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QVERIFY(counts.contains(labels[i]));
        if (i > 0) {
            QChart* chart = window->CountLabels()->chart();
            QVERIFY(chart->mapToPosition(labels[i], window->CountLabels()).x() -
                        chart->mapToPosition(labels[i - 1], window->CountLabels()).x() >=
                    room);
        }
    }
    QCOMPARE(window->Table()->model()->rowCount(), samples.size());
}

} // namespace

class TestPriceHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFollowsTheAuction();
    void moduleMissing();
    void rowWithoutHistory();
    void pageTextShownLiterally();
};

void TestPriceHistory::initTestCase()
{
    // The window is built into this test rather than loaded from the program's module.
    SetPriceHistoryFactory(&talvon_price_history_window);
}

void TestPriceHistory::windowFollowsTheAuction()
{
    SiteHarness h;
    const qint64 number = 110000000111;
    auctionsite::Auction a = h.AddAuction(number, 7200, 2, false, u"Brass telescope"_s);
    h.AddFetchedRow(number);
    a.bidTimes.append(h.siteNow.addSecs(30));
    h.site.setAuctions({a});
    h.Advance(60);
    UpdateAll(h.ctx());

    // The entry shows its key and acts on the selected row.
    QAction* entry = h.window->PopupMenu()->findChild<QAction*>(u"mnuHistory"_s);
    QVERIFY(entry);
    QCOMPARE(entry->text(), u"Price History"_s);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QVERIFY(entry->isShortcutVisibleInContextMenu());
    h.window->ListView()->setCurrentIndex(h.window->List()->index(h.RowOf(number), 0));
    entry->trigger();
    auto* window = qobject_cast<PriceHistoryWindow*>(h.window->PriceHistory(number));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!window->EmptyNote()->isVisible());
    QVERIFY(window->windowTitle().contains(u"Brass telescope"_s));

    QList<HistorySample> samples = h.window->History()->Samples(number);
    QCOMPARE(samples.size(), 2);
    CheckSeries(window, samples);
    // The end is marked where the auction ends; while it runs, now is marked too.
    QCOMPARE(window->EndMarker()->points().size(), 2);
    QCOMPARE(window->EndMarker()->points()[0].x(), Ms(samples.last().ends));
    QCOMPARE(window->NowMarker()->points().size(), 2);
    QCOMPARE(window->NowMarker()->points()[0].x(), Ms(h.siteNow));

    // While it runs the bid is drawn up to now, not on to the end: what comes later is not known.
    QCOMPARE(window->BidSteps()->points().last().x(), Ms(h.siteNow));
    // The ticks fall on round times.
    const qint64 tickSpan = window->TimeAxis()->min().secsTo(window->TimeAxis()->max());
    QCOMPARE(tickSpan % (window->TimeAxis()->tickCount() - 1), 0);
    QCOMPARE(window->TimeAxis()->min().toSecsSinceEpoch() % 60, 0);

    // A reading chosen in the table stays chosen, and the table stays where it was, when another arrives.
    window->Table()->selectRow(0);
    const int scrolled = window->Table()->verticalScrollBar()->value();

    // The watch goes on while the window is open: the tick counts down and a pass reads the new bid, which the
    // window draws at once.
    const QString before = h.Cell(number, WatchListModel::TimeRemaining);
    a.bidTimes.append(h.siteNow.addSecs(100));
    h.site.setAuctions({a});
    h.Advance(600);
    h.ctx().state.UpdateTicks = 1;
    h.window->Timer1()->start(20);
    QTRY_VERIFY_WITH_TIMEOUT(h.Cell(number, WatchListModel::TimeRemaining) != before, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window->BidCounts()->points().size(), 5, 5000);
    h.window->Timer1()->stop();
    samples = h.window->History()->Samples(number);
    QCOMPARE(samples.size(), 3);
    CheckSeries(window, samples);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Table()->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(window->Table()->verticalScrollBar()->value(), scrolled);

    // Opening it again brings the same window forward.
    entry->trigger();
    QCOMPARE(h.window->PriceHistory(number), window);

    // Once ended, the final sample closes the steps and now is no longer marked.
    h.Advance(7200);
    Tick(h.ctx());
    UpdateItem(h.ctx(), double(number)); // as the end-of-auction check does
    QCOMPARE(window->Shown().size(), 4);
    QVERIFY(window->Shown().last().final);
    QCOMPARE(window->NowMarker()->points().size(), 0);
    QCOMPARE(window->Table()->model()->index(3, 3).data().toString(), TextEnded);
    // Ended: the steps stop at the last reading.
    QCOMPARE(window->BidSteps()->points().last().x(), Ms(window->Shown().last().time));

    // Small, the window still shows the readings; Escape puts it away.
    window->resize(320, 240);
    QTRY_VERIFY(window->Table()->isVisible() && window->Table()->height() >= 3 * window->fontMetrics().height());
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!h.window->PriceHistory(number));
}

void TestPriceHistory::rowWithoutHistory()
{
    SiteHarness h;
    AppendAwaitingRow(h.ctx(), 110000000112.0);
    h.window->ListView()->setCurrentIndex(h.window->List()->index(0, 0));
    h.window->PriceHistoryCommand();
    auto* window = qobject_cast<PriceHistoryWindow*>(h.window->PriceHistory(110000000112));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->EmptyNote()->isVisible());
    QCOMPARE(window->EmptyNote()->text(), u"No history yet"_s);
    QCOMPARE(window->BidCounts()->points().size(), 0);

    // The first reading turns the note into a chart.
    h.AddAuction(110000000112, 3600);
    h.Advance(5);
    Tick(h.ctx());
    QTRY_VERIFY_WITH_TIMEOUT(!window->EmptyNote()->isVisible(), 5000);
    QCOMPARE(window->BidCounts()->points().size(), 1);
}

void TestPriceHistory::pageTextShownLiterally()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(u"probe.png"_s);
    QImage(4, 4, QImage::Format_RGB32).save(image);
    FileWatch watch(image);
    QVERIFY(watch.Valid());
    const QString title = u"<<RARE>> lamp & <b>shade</b> <img src=\"file://"_s + image + u"\">"_s;

    SiteHarness h;
    const qint64 number = 110000000113;
    h.AddAuction(number, 7200, 2, false, title);
    h.AddFetchedRow(number);
    QCOMPARE(h.Cell(number, WatchListModel::Description), title);

    auto* window = new PriceHistoryWindow(h.ctx(), number, h.window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->windowTitle().endsWith(title));
    QStringList drawn;
    for (QGraphicsItem* item : window->findChild<QChartView*>()->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            drawn.append(text->toPlainText());
    }
    QVERIFY2(drawn.contains(title), qPrintable(drawn.join(u" | "_s)));
    (void)window->grab();

    // The list's tool tip shows the same words.
    const QString tip =
        h.window->List()->index(h.RowOf(number), WatchListModel::Description).data(Qt::ToolTipRole).toString();
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    QCOMPARE(document.toPlainText(), title);
    QToolTip::showText(QPoint(10, 10), tip, window);
    QWidget* tipLabel = nullptr;
    QTRY_VERIFY((tipLabel = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QLabel") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    }()));
    (void)tipLabel->grab();
    QToolTip::hideText();
    QVERIFY(!watch.Touched());

    // The same text read as markup reads the file: the watch sees what it should.
    QLabel markup(title);
    markup.setTextFormat(Qt::RichText);
    markup.show();
    (void)markup.grab();
    QVERIFY(watch.Touched());
    delete window;
}

void TestPriceHistory::moduleMissing()
{
    // Without its module the window cannot be shown: a notice says so, stands without blocking, and the watch goes
    // on. Once the module is back, the window opens.
    const QTemporaryDir empty;
    SetPriceHistoryModulePaths({empty.filePath(QString::fromLatin1(PriceHistoryModuleFile))});
    SiteHarness h;
    const qint64 number = 110000000113;
    h.site.setAuctions({h.AddAuction(number, 7200, 1, false, u"Oak chest"_s)});
    h.AddFetchedRow(number);
    h.window->ListView()->setCurrentIndex(h.window->List()->index(h.RowOf(number), 0));
    h.window->PriceHistoryCommand();
    QVERIFY(!h.window->PriceHistory(number));
    QCOMPARE(h.prompts.Asked().size(), 1);
    QVERIFY(h.prompts.Asked().constLast().startsWith(u"Talvon|The Price History window cannot be shown: "_s));
    QVERIFY(!QApplication::activeModalWidget());
    const QString before = h.Cell(number, WatchListModel::TimeRemaining);
    h.Advance(60);
    Tick(h.ctx());
    QVERIFY(h.Cell(number, WatchListModel::TimeRemaining) != before);

    SetPriceHistoryModulePaths({});
    SetPriceHistoryFactory(&talvon_price_history_window);
    h.window->PriceHistoryCommand();
    QVERIFY(qobject_cast<PriceHistoryWindow*>(h.window->PriceHistory(number)));
}

QTEST_MAIN(TestPriceHistory)
#include "tst_pricehistory.moc"
