// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include "core/storage/history.h"

struct AppContext;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTableView;
class QTimer;
class QValueAxis;
class HistoryTableModel;

// Ticks of a time axis on round times of the user's clock: the axis runs from `from` to `to`, `count` ticks
// `step` seconds apart, the first and last readings inside.
struct TimeTicks
{
    QDateTime from;
    QDateTime to;
    int count = 0;
    qint64 step = 0;
};
TimeTicks RoundTicks(const QDateTime& from, const QDateTime& to);

// The Price History window of one auction: the high bid and the bid count over time as steps (the count on its own
// axis, and written at each reading while there are few), the end time and (while it runs) the present marked, and the
// readings in a table. Not modal; it follows the store while open.
class PriceHistoryWindow : public QWidget
{
    Q_OBJECT

public:
    PriceHistoryWindow(AppContext& ctx, qint64 number, QWidget* parent);
    ~PriceHistoryWindow() override;

    qint64 Number() const { return m_number; }
    // Reads the samples again and redraws.
    void Reload();

    // For tests and the picture: the drawn series and the table.
    QLineSeries* BidSteps() const { return m_steps; }
    QLineSeries* BidCounts() const { return m_counts; }
    // The readings' counts written at their points; empty for a long history.
    QScatterSeries* CountLabels() const { return m_countLabels; }
    QLineSeries* EndMarker() const { return m_endLine; }
    QLineSeries* NowMarker() const { return m_nowLine; }
    QDateTimeAxis* TimeAxis() const { return m_timeAxis; }
    QTableView* Table() const { return m_table; }
    QLabel* EmptyNote() const { return m_empty; }
    const QList<HistorySample>& Shown() const { return m_samples; }

private:
    void OnSampleAdded(qint64 number);
    void UpdateMarkers();
    void UpdateCountLabels();
    QDateTime NowUtc() const;

    AppContext& m_ctx;
    qint64 m_number;
    QList<HistorySample> m_samples;
    QLabel* m_empty;
    QChart* m_chart;
    QChartView* m_chartView;
    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_bidAxis;
    QValueAxis* m_countAxis;
    QLineSeries* m_steps;
    QLineSeries* m_counts;
    QScatterSeries* m_countLabels;
    QLineSeries* m_endLine;
    QLineSeries* m_nowLine;
    QTableView* m_table;
    HistoryTableModel* m_model;
    QTimer* m_nowTimer;
};

// The module's entry point (a PriceHistoryFactory), also called directly where the window is built in.
extern "C" QWidget* talvon_price_history_window(AppContext& ctx, qint64 number, QWidget* parent);
