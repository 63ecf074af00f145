// SPDX-License-Identifier: GPL-3.0-or-later
#include "pricehistorywindow.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/state/context.h"
#include "core/state/services.h"
#include "platform/clock.h"
#include "platform/regional.h"

namespace {

// Above this many readings the bid counts are no longer written beside the points (they would overlap); the
// count's own axis, the table and the pointer's tip still give them.
constexpr int MaxCountLabels = 60;
// The "now" marker moves on by itself while the window is open.
constexpr int NowRefreshMs = 30'000;

// Steps the time axis may tick in, in seconds: each a round time of the clock.
constexpr qint64 TickSteps[] = {10,    15,        30,        60,         120,       300,      600,
                                900,   1800,      3600,      2 * 3600,   3 * 3600,  6 * 3600, 12 * 3600,
                                86400, 2 * 86400, 7 * 86400, 14 * 86400, 28 * 86400};
// At most this many steps between the first and last tick, so that the labels fit.
constexpr qint64 MostTickSteps = 6;

qint64 FloorTo(qint64 value, qint64 step)
{
    return (value >= 0 ? value : value - step + 1) / step * step;
}

QString CurrencyOf(const QString& site)
{
    return site == u"UK" ? QStringLiteral("£") : QStringLiteral("$");
}

// A UTC time in the user's own zone and format.
QString LocalText(const QDateTime& utc)
{
    const QDateTime local = utc.toLocalTime();
    return FormatGeneralDate(QDateTime(local.date(), local.time(), Qt::UTC));
}

} // namespace

TimeTicks RoundTicks(const QDateTime& from, const QDateTime& to)
{
    const qint64 left = from.toSecsSinceEpoch();
    const qint64 right = qMax(to.toSecsSinceEpoch(), left + 60);
    qint64 step = TickSteps[std::size(TickSteps) - 1];
    for (const qint64 candidate : TickSteps) {
        if ((right - left) / candidate < MostTickSteps) {
            step = candidate;
            break;
        }
    }
    // Round on the user's clock, so that hours and days fall on the hour and at midnight there.
    const qint64 offset = from.toLocalTime().offsetFromUtc();
    qint64 low = FloorTo(left + offset, step) - offset;
    qint64 high = FloorTo(right + offset + step - 1, step) - offset;
    // A point right on the edge would be drawn half outside.
    if (left - low < step / 10)
        low -= step;
    if (high - right < step / 10)
        high += step;
    return {QDateTime::fromSecsSinceEpoch(low, QTimeZone::utc()), QDateTime::fromSecsSinceEpoch(high, QTimeZone::utc()),
            static_cast<int>((high - low) / step) + 1, step};
}

// The readings of one auction, oldest first.
class HistoryTableModel : public QAbstractTableModel
{
public:
    enum Column { Time, HighBid, Bids, Ends, Title, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void SetSamples(const QList<HistorySample>& samples)
    {
        // New readings come at the end: added as rows, so that the view keeps its place and selection.
        const qsizetype old = m_samples.size();
        if (samples.size() >= old && std::equal(m_samples.cbegin(), m_samples.cend(), samples.cbegin(), Same)) {
            if (samples.size() > old) {
                beginInsertRows({}, static_cast<int>(old), static_cast<int>(samples.size() - 1));
                m_samples = samples;
                endInsertRows();
            }
            return;
        }
        beginResetModel();
        m_samples = samples;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_samples.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_samples.size())
            return {};
        const HistorySample& s = m_samples[index.row()];
        if (role == Qt::TextAlignmentRole)
            return index.column() == HighBid || index.column() == Bids ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case Time:
            return LocalText(s.time);
        case HighBid:
            return FormatCurrency(s.highBid);
        case Bids:
            return s.bids;
        case Ends:
            return s.final ? TextEnded : (s.ends.isValid() ? LocalText(s.ends) : QString());
        case Title:
            return s.title;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Time", "High bid", "Bids", "Ends", "Description"};
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    static bool Same(const HistorySample& a, const HistorySample& b)
    {
        return a.time == b.time && a.SameBidding(b) && a.title == b.title;
    }

    QList<HistorySample> m_samples;
};

PriceHistoryWindow::PriceHistoryWindow(AppContext& ctx, qint64 number, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ctx(ctx)
    , m_number(number)
    , m_empty(new QLabel(QStringLiteral("No history yet"), this))
    , m_chart(new QChart)
    , m_chartView(new QChartView(m_chart, this))
    , m_timeAxis(new QDateTimeAxis(m_chart))
    , m_bidAxis(new QValueAxis(m_chart))
    , m_countAxis(new QValueAxis(m_chart))
    , m_steps(new QLineSeries(m_chart))
    , m_counts(new QLineSeries(m_chart))
    , m_countLabels(new QScatterSeries(m_chart))
    , m_endLine(new QLineSeries(m_chart))
    , m_nowLine(new QLineSeries(m_chart))
    , m_table(new QTableView(this))
    , m_model(new HistoryTableModel(this))
    , m_nowTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmPriceHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Price History - ") + NumberText(static_cast<double>(number)));
    resize(760, 620);

    m_empty->setObjectName(QStringLiteral("lblNoHistory"));
    m_empty->setAlignment(Qt::AlignCenter);

    m_chart->setLocalizeNumbers(true);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_steps->setName(QStringLiteral("High bid"));
    m_counts->setName(QStringLiteral("Bids"));
    // The chart centres a label over its point; blanks in front move the count itself just right of it.
    {
        const QFontMetricsF metrics(m_countLabels->pointLabelsFont());
        const qreal blank = qMax<qreal>(1.0, metrics.horizontalAdvance(u' '));
        const int blanks = static_cast<int>(std::ceil((metrics.horizontalAdvance(QStringLiteral("999")) + 6) / blank));
        m_countLabels->setPointLabelsFormat(QString(blanks, u' ') + QStringLiteral("@yPoint"));
    }
    m_countLabels->setPointLabelsClipping(false);
    m_countLabels->setMarkerSize(6);
    m_countLabels->setColor(QColor(0x80, 0x80, 0x80));
    m_countLabels->setBorderColor(QColor(0x80, 0x80, 0x80));
    QPen countPen(QColor(0x80, 0x80, 0x80));
    countPen.setWidth(1);
    m_counts->setPen(countPen);
    m_endLine->setName(QStringLiteral("Ends"));
    m_nowLine->setName(QStringLiteral("Now"));
    QPen endPen(QColor(0xc0, 0x20, 0x20));
    endPen.setWidth(2);
    endPen.setStyle(Qt::DashLine);
    m_endLine->setPen(endPen);
    QPen nowPen(QColor(0x20, 0x80, 0x20));
    nowPen.setWidth(2);
    nowPen.setStyle(Qt::DotLine);
    m_nowLine->setPen(nowPen);
    QPen stepPen(QColor(0x20, 0x50, 0xb0));
    stepPen.setWidth(2);
    m_steps->setPen(stepPen);

    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_steps), static_cast<QAbstractSeries*>(m_counts),
                                    static_cast<QAbstractSeries*>(m_countLabels),
                                    static_cast<QAbstractSeries*>(m_endLine), static_cast<QAbstractSeries*>(m_nowLine)})
        m_chart->addSeries(series);
    for (QLegendMarker* marker : m_chart->legend()->markers(m_countLabels))
        marker->setVisible(false);
    m_bidAxis->setTitleText(QStringLiteral("High bid"));
    m_countAxis->setTitleText(QStringLiteral("Bids"));
    m_countAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_bidAxis, Qt::AlignLeft);
    m_chart->addAxis(m_countAxis, Qt::AlignRight);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_steps), static_cast<QAbstractSeries*>(m_endLine),
                                    static_cast<QAbstractSeries*>(m_nowLine)}) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_bidAxis);
    }
    m_counts->attachAxis(m_timeAxis);
    m_counts->attachAxis(m_countAxis);
    m_countLabels->attachAxis(m_timeAxis);
    m_countLabels->attachAxis(m_countAxis);
    connect(m_counts, &QLineSeries::hovered, this, [](const QPointF& point, bool state) {
        if (!state) {
            QToolTip::hideText();
            return;
        }
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x()), Qt::UTC);
        QToolTip::showText(QCursor::pos(), LocalText(at) + QStringLiteral("\n") +
                                               QString::number(static_cast<int>(point.y())) + QStringLiteral(" bids"));
    });
    m_chartView->setObjectName(QStringLiteral("chtHistory"));
    m_chartView->setMinimumHeight(160);
    m_chartView->setRenderHint(QPainter::Antialiasing);

    m_table->setObjectName(QStringLiteral("tblSamples"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Widths from a written time and amount rather than from the contents: a long history has thousands of rows.
    const int timeWidth =
        fontMetrics().horizontalAdvance(FormatGeneralDate(QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59), Qt::UTC))) +
        16;
    m_table->setColumnWidth(HistoryTableModel::Time, timeWidth);
    m_table->setColumnWidth(HistoryTableModel::HighBid,
                            fontMetrics().horizontalAdvance(QStringLiteral("$99,999.99")) + 16);
    m_table->setColumnWidth(HistoryTableModel::Bids, fontMetrics().horizontalAdvance(QStringLiteral("Bids")) + 24);
    m_table->setColumnWidth(HistoryTableModel::Ends, timeWidth);
    m_table->setAccessibleName(QStringLiteral("Readings"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_chartView);
    splitter->addWidget(m_table);
    // However small the window, the readings stay in sight beside the chart.
    splitter->setChildrenCollapsible(false);
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              3 * m_table->verticalHeader()->defaultSectionSize() + 4);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({420, 160});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_empty);
    layout->addWidget(splitter, 1);

    if (m_ctx.history)
        connect(m_ctx.history, &HistoryStore::SampleAdded, this, &PriceHistoryWindow::OnSampleAdded);
    m_nowTimer->setInterval(NowRefreshMs);
    connect(m_nowTimer, &QTimer::timeout, this, &PriceHistoryWindow::UpdateMarkers);
    m_nowTimer->start();
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Which labels have room depends on the drawn width.
    connect(m_chart, &QChart::plotAreaChanged, this, &PriceHistoryWindow::UpdateCountLabels);
    Reload();
}

PriceHistoryWindow::~PriceHistoryWindow() = default;

QDateTime PriceHistoryWindow::NowUtc() const
{
    return SiteNowUtc(m_ctx);
}

void PriceHistoryWindow::OnSampleAdded(qint64 number)
{
    if (number == m_number)
        Reload();
}

void PriceHistoryWindow::Reload()
{
    m_samples = m_ctx.history && m_ctx.history->Enabled() ? m_ctx.history->Samples(m_number) : QList<HistorySample>();
    const bool any = !m_samples.isEmpty();
    m_empty->setVisible(!any);
    m_chartView->parentWidget()->setVisible(any);
    m_model->SetSamples(m_samples);
    if (!any) {
        m_steps->clear();
        m_counts->clear();
        m_countLabels->clear();
        m_endLine->clear();
        m_nowLine->clear();
        return;
    }
    const HistorySample& last = m_samples.last();
    setWindowTitle(QStringLiteral("Price History - ") + NumberText(static_cast<double>(m_number)) +
                   QStringLiteral(" - ") + last.title);
    // The chart draws its title as markup.
    m_chart->setTitle(last.title.toHtmlEscaped());

    // Steps: each reading's bid holds until the next reading.
    QList<QPointF> steps;
    QList<QPointF> counts;
    steps.reserve(m_samples.size() * 2 + 1);
    counts.reserve(m_samples.size() * 2);
    Money lowest = m_samples.first().highBid;
    Money highest = lowest;
    int mostBids = 0;
    for (qsizetype i = 0; i < m_samples.size(); ++i) {
        const HistorySample& s = m_samples[i];
        const qreal x = static_cast<qreal>(s.time.toMSecsSinceEpoch());
        const qreal y = MoneyToDouble(s.highBid);
        if (i > 0) {
            steps.append(QPointF(x, steps.last().y()));
            counts.append(QPointF(x, counts.last().y()));
        }
        steps.append(QPointF(x, y));
        counts.append(QPointF(x, s.bids));
        lowest = qMin(lowest, s.highBid);
        highest = qMax(highest, s.highBid);
        mostBids = qMax(mostBids, s.bids);
    }
    m_steps->replace(steps);
    m_counts->replace(counts);

    const QString symbol = CurrencyOf(last.site);
    // The axis writes its numbers through printf; a percent sign in a symbol would be read as a conversion.
    QString escaped = symbol;
    escaped.replace(u'%', QStringLiteral("%%"));
    m_bidAxis->setLabelFormat(escaped + QStringLiteral("%.2f"));
    const qreal low = MoneyToDouble(lowest);
    const qreal high = MoneyToDouble(highest);
    const qreal margin = qMax<qreal>((high - low) * 0.1, qMax<qreal>(high * 0.05, 1.0));
    m_bidAxis->setRange(qMax<qreal>(0.0, low - margin), high + margin);
    m_bidAxis->applyNiceNumbers();
    m_countAxis->setRange(0, qMax(mostBids + 1, 4));
    m_countAxis->applyNiceNumbers();
    UpdateMarkers();
}

void PriceHistoryWindow::UpdateMarkers()
{
    if (m_samples.isEmpty())
        return;
    const HistorySample& first = m_samples.first();
    const HistorySample& last = m_samples.last();
    const QDateTime now = NowUtc();
    const bool running = !last.final && (!last.ends.isValid() || now < last.ends);

    // The last step runs on to now while the auction runs: nothing is known of the bid beyond that.
    QDateTime stepEnd = last.time;
    if (running)
        stepEnd = qMax(stepEnd, last.ends.isValid() ? qMin(now, last.ends) : now);
    QDateTime right = stepEnd;
    if (last.ends.isValid())
        right = qMax(right, last.ends);
    if (running)
        right = qMax(right, now);
    QList<QPointF> steps = m_steps->points();
    const qreal rightX = static_cast<qreal>(stepEnd.toMSecsSinceEpoch());
    const qreal lastX = static_cast<qreal>(last.time.toMSecsSinceEpoch());
    // The tail point is the one after the last reading's own point.
    if (steps.size() >= 2 && steps.last().x() > lastX)
        steps.removeLast();
    if (rightX > lastX)
        steps.append(QPointF(rightX, MoneyToDouble(last.highBid)));
    m_steps->replace(steps);

    const qreal bottom = m_bidAxis->min();
    const qreal top = m_bidAxis->max();
    m_endLine->clear();
    if (last.ends.isValid()) {
        const qreal x = static_cast<qreal>(last.ends.toMSecsSinceEpoch());
        m_endLine->append(x, bottom);
        m_endLine->append(x, top);
    }
    m_nowLine->clear();
    if (running) {
        const qreal x = static_cast<qreal>(now.toMSecsSinceEpoch());
        m_nowLine->append(x, bottom);
        m_nowLine->append(x, top);
    }
    // A marker that is not drawn has no place in the legend either.
    for (QLegendMarker* marker : m_chart->legend()->markers(m_nowLine))
        marker->setVisible(running);
    for (QLegendMarker* marker : m_chart->legend()->markers(m_endLine))
        marker->setVisible(last.ends.isValid());

    const TimeTicks ticks = RoundTicks(first.time, right);
    m_timeAxis->setRange(ticks.from, ticks.to);
    m_timeAxis->setTickCount(ticks.count);
    // Within a day the date says nothing; seconds only where the ticks fall between whole minutes.
    QString format = QLocale().dateTimeFormat(QLocale::ShortFormat);
    if (ticks.step >= 86400) {
        format = QLocale().dateFormat(QLocale::ShortFormat);
    } else if (ticks.from.secsTo(ticks.to) <= 86400) {
        format = QLocale().timeFormat(QLocale::ShortFormat);
        if (ticks.step < 60 && !format.contains(u's'))
            format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    }
    m_timeAxis->setFormat(format);
    UpdateCountLabels();
}

void PriceHistoryWindow::UpdateCountLabels()
{
    // Each reading's count is written just right of its point (so that a reading taken now clears the now line)
    // where it has room: labels that would run into the next one or across the end or now line are left out, the
    // latest kept first; the axis, the table and the pointer's tip still give them. A long history writes none.
    QList<QPointF> readings;
    const qreal width = m_chart->plotArea().width();
    const qreal range = static_cast<qreal>(m_timeAxis->min().msecsTo(m_timeAxis->max()));
    if (m_samples.size() <= MaxCountLabels && width > 0 && range > 0) {
        const QFontMetricsF metrics(m_countLabels->pointLabelsFont());
        const qreal room = (metrics.horizontalAdvance(QStringLiteral("999")) + 8) * range / width;
        QList<qreal> lines;
        for (const QLineSeries* line : {m_endLine, m_nowLine}) {
            if (!line->points().isEmpty())
                lines.append(line->points().first().x());
        }
        qreal kept = std::numeric_limits<qreal>::max();
        for (qsizetype i = m_samples.size() - 1; i >= 0; --i) {
            const qreal x = static_cast<qreal>(m_samples[i].time.toMSecsSinceEpoch());
            const bool crossed =
                std::any_of(lines.cbegin(), lines.cend(), [&](qreal at) { return at > x && at - x < room; });
            if (crossed || kept - x < room)
                continue;
            readings.prepend(QPointF(x, m_samples[i].bids));
            kept = x;
        }
    }
    if (readings != m_countLabels->points())
        m_countLabels->replace(readings);
    m_countLabels->setPointLabelsVisible(!readings.isEmpty());
}
