// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/timeleft.h"
#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/legacy.h"
#include "core/storage/renumber.h"
#include "core/storage/savewatch.h"
#include "core/storage/settings.h"
#include "core/storage/storagefiles.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/pause.h"
#include "platform/placement.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"

namespace {

void EnsureRunMarker(AppContext& ctx)
{
    const QString path = DataFile(ctx, RunMarkerFileName);
    if (QFile::exists(path))
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(RunMarkerContent());
        if (file.commit())
            ctx.state.GroupLoaded = true;
    }
}

void ApplyGroupName(AppContext& ctx)
{
    const int index = ctx.state.Config.GroupIndex;
    if (index == 0) {
        SetCaption(ctx, ctx.state.GroupName);
        return;
    }
    const auto name = ReadGroupName(DataFile(ctx, GroupNamesFileName), index);
    if (!name) {
        // Missing name file or an index past its records: the default group's caption.
        SetCaption(ctx, QStringLiteral("Default Group"));
        return;
    }
    // A damaged record may hold control characters (its length beyond the name): they are no part of a name.
    QString clean = *name;
    clean.removeIf([](QChar c) { return c.unicode() < 0x20; });
    ctx.state.GroupName = clean.trimmed().left(20);
    SetCaption(ctx, ctx.state.GroupName);
}

// Far more than any list the program writes (100 rows take about 10 KB); a bigger file is damaged.
constexpr qint64 MaxGroupFileBytes = 8 * 1024 * 1024;

void LoadRows(AppContext& ctx, bool& fileFound)
{
    ctx.state.ItemCount = 0;
    const QString path = DataFile(ctx, GroupFileName(ctx.state.Config.GroupIndex));
    bool tooLong = false;
    const auto bytes = ReadDataFile(path, MaxGroupFileBytes, &tooLong);
    fileFound = bytes.has_value();
    if (!fileFound)
        return;
    bool damaged = false;
    const QList<ItemRecord> items = ParseItemFile(*bytes, &damaged);
    if (damaged || tooLong) {
        KeepDamagedCopy(path, GroupFileName(ctx.state.Config.GroupIndex));
        NoteDamagedFile(ctx, path);
    }
    const auto timeLeft = [&ctx](const QDateTime& end) { return FormatTimeLeft(ctx, end); };
    // One insertion for the whole group: the view and the window's layout then follow once, not once a row.
    QList<WatchListModel::Row> rows;
    rows.reserve(items.size());
    for (const ItemRecord& item : items) {
        const RowFromItem row = RowFor(item, timeLeft);
        rows.append({row.cells, row.checked});
    }
    ctx.list->AppendRows(rows);
    ctx.state.ItemCount = static_cast<qint16>(qMin<qsizetype>(items.size(), 0x7fff));
}

// The name file holds whole 128-byte records whose names fit them; anything else was not written by the program
// and is kept aside before the group manager rewrites the file.
void CheckGroupNames(AppContext& ctx)
{
    const QString path = DataFile(ctx, GroupNamesFileName);
    bool tooLong = false;
    const auto bytes = ReadDataFile(path, qint64(RecordLength) * 1000, &tooLong);
    if (!bytes)
        return;
    bool damaged = tooLong || bytes->size() % RecordLength != 0;
    for (qsizetype at = 0; !damaged && at + 2 <= bytes->size(); at += RecordLength)
        damaged = static_cast<quint8>(bytes->at(at)) + 256 * static_cast<quint8>(bytes->at(at + 1)) > MaxGroupNameBytes;
    if (damaged) {
        KeepDamagedCopy(path, GroupNamesFileName);
        NoteDamagedFile(ctx, path);
    }
}

} // namespace

QColor SchemeColour(int scheme)
{
    switch (scheme) {
    case 1:
        return QColor(0xFF, 0xFF, 0xC0);
    case 2:
        return QColor(0xC0, 0xFF, 0xFF);
    case 3:
        return QColor(0xC0, 0xC0, 0xFF);
    case 4:
        return QColor(0xFF, 0xC0, 0xC0);
    case 5:
        return QColor(0xFF, 0xFF, 0xFF);
    default:
        return QColor();
    }
}

void LoadGroup(AppContext& ctx)
{
    SharedState& st = ctx.state;
    st.Busy = true;
    ctx.list->Clear();
    st.GroupName = QStringLiteral("Default Group");
    SetCaption(ctx, st.GroupName);

    PrepareStorage(ctx);
    RecoverGroupRenumbering(ctx);
    EnsureRunMarker(ctx);

    if (!QFile::exists(DataFile(ctx, OptionsFileName)) || !QFile::exists(DataFile(ctx, ConfigFileName))) {
        AskConnection(ctx);
        ctx.shell->ShowCountryWindow();
        do {
            PauseMs(ctx, 10);
        } while (st.CountryDialogOpen);
        // The window was closed while the question was open: the run is ending and saves nothing.
        if (st.Closing)
            return;
        // The first window shows every column whole at this desktop's font; a stored size is left alone.
        st.Config.WindowWidth = qMax(st.Config.WindowWidth, ctx.shell->FittingWindowWidthTwips());
        WriteOptions(ctx);
        WriteConfig(ctx);
    }

    ReadOptions(ctx);
    ReadConfig(ctx);
    if (QFile::exists(DataFile(ctx, SoundFileName))) {
        ReadSound(ctx);
    } else {
        st.AlertSound.SamplePath = DefaultSoundPath();
        WriteSound(ctx);
    }

    if (st.Options.ClipboardActive)
        ctx.shell->StartClipboardViewer();

    if (st.UpdateTicks == 0) {
        st.SnipeTicks = SnipeTicksFor(st.Options);
        st.UpdateTicks = UpdateTicksFor(st.Options);
        if (st.Config.WindowLeft < 0)
            st.Config.WindowLeft = 1000;
        if (st.Config.WindowTop < 0)
            st.Config.WindowTop = 3000;
        // A placement from another screen, or a damaged one, would put the window out of reach or ask for a
        // window of millions of pixels.
        const QRect fitted = FitPlacementOnScreen(
            QRect(st.Config.WindowLeft, st.Config.WindowTop, st.Config.WindowWidth, st.Config.WindowHeight));
        st.Config.WindowLeft = fitted.left();
        st.Config.WindowTop = fitted.top();
        st.Config.WindowWidth = fitted.width();
        st.Config.WindowHeight = fitted.height();
        ctx.shell->SetWindowPlacementTwips(st.Config.WindowLeft, st.Config.WindowTop, st.Config.WindowWidth,
                                           st.Config.WindowHeight);
    }

    CheckGroupNames(ctx);
    ApplyGroupName(ctx);

    if (ctx.settings->Read(AppKestrin, SectionDefinitions, QStringLiteral("FileVer")).isEmpty()) {
        ctx.settings->Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));
        ConvertLegacyItems(ctx);
    }

    // The site decides the currency the loaded amounts are shown in.
    st.Country = ReadOption(ctx, QStringLiteral("COUNTRY"), st.Country);
    if (st.Country.isEmpty())
        st.Country = QStringLiteral("US");
    UseSiteCurrency(ctx);

    bool fileFound = false;
    LoadRows(ctx, fileFound);
    if (!fileFound)
        ctx.shell->SetPanelText(3, QStringLiteral("Total: ") + FormatCurrency(0));
    else
        WriteTotal(ctx, SumHighBids(ctx));

    const QColor colour = SchemeColour(st.Config.ColourScheme);
    if (colour.isValid())
        ctx.shell->SetListBackground(colour);

    ctx.list->SetSortKey(WatchListModel::TimeRemaining);
    ctx.list->SetSortOrder(WatchListModel::Order::Ascending);
    ctx.list->SetSortingOn(true);
    ctx.list->SortAgain();
    st.SortColumn = WatchListModel::TimeRemaining;

    ctx.shell->SetTickInterval(st.Config.ProgramSpeed);

    // Whole hours from -12 to 12; anything else is no adjustment the options window could have stored.
    st.TimeZoneAdjust = ToInt16(LeadingNumber(ReadOption(ctx, QStringLiteral("TZONE")))).value_or(0);
    if (st.TimeZoneAdjust < -12 || st.TimeZoneAdjust > 12)
        st.TimeZoneAdjust = 0;

    st.Busy = false;
    st.DialogOpen = false;
    // The list now holds what the file holds.
    SaveWatch::For(ctx).Clear();
    TellDamagedFiles(ctx);
}

namespace {

// Tells of a failed save: the error log, the terminal log, the status line, and once per run of failures a
// notice naming the file and the reason, in a window and on the desktop. The notice waits for nobody: the
// program goes on watching and saving.
void ReportSaveFailure(AppContext& ctx, const FileFailure& failure, const QString& path, const QString& reason)
{
    LogError(ctx, failure.number, failure.description, QStringLiteral("Save Data"), QString());
    qCWarning(lcStorage) << "could not save" << path << ":" << reason;
    SaveWatch& watch = SaveWatch::For(ctx);
    // The changes are still only in memory: try again at the next chance.
    watch.Mark();
    const QString name = QFileInfo(path).fileName();
    const QString notice = QStringLiteral("!List NOT saved: ") + name + QStringLiteral(": ") + reason;
    const bool first = watch.StartFailure(notice);
    SetStatus(ctx, notice);
    if (!first)
        return;
    const QString text = QStringLiteral("Talvon could not save your list to the file\n") + path +
                         QStringLiteral("\n\nReason: ") + reason +
                         QStringLiteral("\n\nThe list is kept in memory and Talvon will try again.");
    if (ctx.state.Closing) {
        // The process ends after the closing save: a box that waits is the only way the user still sees this.
        ctx.prompts->Message(text, ProgramName, Prompts::Icon::Critical);
        return;
    }
    ctx.prompts->Notice(text, ProgramName, Prompts::Icon::Critical);
    if (ctx.notifier)
        ctx.notifier->ProgramNotice(QStringLiteral("List not saved"), text);
}

void EndFailureRun(AppContext& ctx)
{
    const QString notice = SaveWatch::For(ctx).EndFailure();
    if (!notice.isEmpty() && ctx.shell->PanelText(1) == notice)
        SetStatus(ctx, QString());
}

} // namespace

bool SaveGroup(AppContext& ctx)
{
    SharedState& st = ctx.state;
    if (ctx.list->RowCount() == 0 && st.ItemCount > 0)
        return true;

    SaveWatch& watch = SaveWatch::For(ctx);
    // Changes made while the file is written (events run between rows) mark the list again.
    watch.Clear();

    const auto fail = [&ctx](FileError error, const QString& path, const QString& reason) {
        ReportSaveFailure(ctx, DescribeFileError(error), path, reason);
        // The save is abandoned; clearing Busy keeps the program from staying blocked.
        ctx.state.Busy = false;
        return false;
    };

    const QString groupPath = DataFile(ctx, GroupFileName(st.Config.GroupIndex));
    QSaveFile file(groupPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(FileError::OpenFailed, groupPath, file.errorString());
    // Rows are written as they stand; one that cannot be (no number) is left out and the others still saved.
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        if (const auto item = ItemFromRow(*ctx.list, row))
            file.write(FormatItemBlock(*item));
        else
            qCWarning(lcStorage) << "row" << row << "has no item number and is not saved:"
                                 << ctx.list->Text(row, WatchListModel::ItemNumber);
        RunPendingEvents();
    }
    file.write(ClosingBlock());
    if (!file.commit())
        return fail(FileError::WriteFailed, groupPath, file.errorString());

    RunPendingEvents();

    const QRect placement = ctx.shell->WindowPlacementTwips();
    // A window at the screen's edge (maximised, snapped) keeps its place too; only a minimised one has none.
    if (placement.left() != MinimisedPlacementTwips || placement.top() != MinimisedPlacementTwips) {
        st.Config.WindowHeight = placement.height();
        st.Config.WindowWidth = placement.width();
        st.Config.WindowLeft = placement.left();
        st.Config.WindowTop = placement.top();
    }

    using Writer = FileError (*)(AppContext&, QString*);
    const std::pair<Writer, QString> records[] = {
        {&WriteOptions, OptionsFileName}, {&WriteConfig, ConfigFileName}, {&WriteSound, SoundFileName}};
    for (const auto& [write, name] : records) {
        QString reason;
        if (const FileError error = write(ctx, &reason); error != FileError::None)
            return fail(error, DataFile(ctx, name), reason);
    }
    EndFailureRun(ctx);
    st.Busy = false;
    return true;
}

// A change is saved by the tick on which waiting one more tick could take it past this.
constexpr qint64 SaveWithinMs = 60000;

void SaveChangedList(AppContext& ctx)
{
    SaveWatch& watch = SaveWatch::For(ctx);
    SharedState& st = ctx.state;
    if (watch.Failing() && !st.DialogOpen)
        SetStatus(ctx, watch.Notice());
    if (!watch.Changed() || st.Busy || st.DialogOpen || st.Closing || st.StartingUp)
        return;
    const quint32 waited = ctx.clock->TickCount() - watch.ChangedAt();
    if (static_cast<qint64>(waited) + qMax(0, ctx.shell->TickInterval()) < SaveWithinMs)
        return;
    st.Busy = true;
    SaveGroup(ctx);
}
