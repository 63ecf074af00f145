// SPDX-License-Identifier: GPL-3.0-or-later
#include "sitetime.h"

#include <QList>

#include <algorithm>

namespace {

// 1-based position, as the page readers count.
QChar At(QStringView page, qsizetype position)
{
    return position >= 1 && position <= page.size() ? page[position - 1] : QChar();
}

// Whether the abbreviation names the zone's summer time; no value when it is not one of the site's.
std::optional<bool> IsSummerName(Site site, QStringView abbreviation)
{
    if (site == Site::UK) {
        if (abbreviation == u"BST")
            return true;
        if (abbreviation == u"GMT" || abbreviation == u"UTC")
            return false;
        return std::nullopt;
    }
    if (abbreviation == u"PDT")
        return true;
    if (abbreviation == u"PST")
        return false;
    return std::nullopt;
}

} // namespace

QTimeZone SiteZone(Site site)
{
    return QTimeZone(site == Site::UK ? QByteArrayLiteral("Europe/London") : QByteArrayLiteral("America/Los_Angeles"));
}

QDateTime SiteWallToUtc(Site site, const QDateTime& wall, QStringView abbreviation, const QDateTime& near)
{
    if (!wall.isValid())
        return QDateTime();
    const QTimeZone zone = SiteZone(site);
    if (!zone.isValid())
        return QDateTime(wall.date(), wall.time(), Qt::LocalTime).toUTC();
    // The wall time read as UTC; each offset the zone uses around it gives one candidate moment.
    const QDateTime naive(wall.date(), wall.time(), QTimeZone::utc());
    QList<int> offsets;
    for (const qint64 days : {-1, 1}) {
        const int offset = zone.offsetFromUtc(naive.addDays(days));
        if (!offsets.contains(offset))
            offsets.append(offset);
    }
    QList<QDateTime> moments;
    for (const int offset : std::as_const(offsets)) {
        const QDateTime moment = naive.addSecs(-offset);
        if (zone.offsetFromUtc(moment) == offset)
            moments.append(moment);
    }
    if (moments.isEmpty()) {
        // Skipped by the clocks going forward: the offset of the day before.
        return naive.addSecs(-offsets.first());
    }
    std::sort(moments.begin(), moments.end());
    if (moments.size() == 1)
        return moments.first();
    if (!abbreviation.isEmpty()) {
        for (const QDateTime& moment : std::as_const(moments)) {
            if (zone.abbreviation(moment) == abbreviation)
                return moment;
        }
        if (const auto summer = IsSummerName(site, abbreviation)) {
            for (const QDateTime& moment : std::as_const(moments)) {
                if (zone.isDaylightTime(moment) == *summer)
                    return moment;
            }
        }
    }
    if (near.isValid()) {
        const QDateTime* best = &moments.first();
        for (const QDateTime& moment : std::as_const(moments)) {
            if (qAbs(moment.secsTo(near)) < qAbs(best->secsTo(near)))
                best = &moment;
        }
        return *best;
    }
    return moments.first();
}

std::optional<QString> ExtractEndZone(QStringView page, Site site)
{
    const qsizetype head = MarkerPosition(page, u"<head>", 1);
    if (head == 0)
        return std::nullopt;
    const qsizetype e = MarkerPosition(page, u"end time", head);
    if (e == 0)
        return std::nullopt;
    // Just behind the characters the end-time reader takes: 19 from e + 9 on the UK site, up to e + 28 on the US.
    qsizetype at = site == Site::UK ? e + 28 : e + 29;
    while (At(page, at) == u' ')
        ++at;
    QString name;
    while (name.size() < 5 && At(page, at).isLetter() && At(page, at).isUpper()) {
        name += At(page, at);
        ++at;
    }
    if (name.size() < 3 || At(page, at).isLetterOrNumber())
        return std::nullopt;
    return name;
}
