// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupstore.h"

#include <QFile>
#include <QSaveFile>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "core/state/watchlistmodel.h"
#include "core/state/timeleft.h"
#include "platform/settingsstore.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupnames.h"
#include "core/storage/legacy.h"
#include "core/storage/settings.h"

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
    ctx.state.GroupName = name->left(20);
    SetCaption(ctx, ctx.state.GroupName);
}

void LoadRows(AppContext& ctx, bool& fileFound)
{
    ctx.state.ItemCount = 0;
    QFile file(DataFile(ctx, GroupFileName(ctx.state.Config.GroupIndex)));
    fileFound = file.open(QIODevice::ReadOnly);
    if (!fileFound)
        return;
    const QList<ItemRecord> items = ParseItemFile(file.readAll());
    file.close();
    const auto timeLeft = [&ctx](const QDateTime& end) { return FormatTimeLeft(ctx, end); };
    for (const ItemRecord& item : items) {
        const RowFromItem row = RowFor(item, timeLeft);
        ctx.list->AppendRow(row.cells, row.checked);
    }
    ctx.state.ItemCount = static_cast<qint16>(qMin<qsizetype>(items.size(), 0x7fff));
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
        ctx.shell->SetWindowPlacementTwips(st.Config.WindowLeft, st.Config.WindowTop, st.Config.WindowWidth,
                                           st.Config.WindowHeight);
    }

    ApplyGroupName(ctx);

    if (ctx.settings->Read(AppKestrin, SectionDefinitions, QStringLiteral("FileVer")).isEmpty()) {
        ctx.settings->Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));
        ConvertLegacyItems(ctx);
    }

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

    st.TimeZoneAdjust = ToInt16(LeadingNumber(ReadOption(ctx, QStringLiteral("TZONE")))).value_or(0);

    st.Country = ReadOption(ctx, QStringLiteral("COUNTRY"), st.Country);
    if (st.Country.isEmpty())
        st.Country = QStringLiteral("US");

    st.Busy = false;
    st.DialogOpen = false;
}

bool SaveGroup(AppContext& ctx)
{
    SharedState& st = ctx.state;
    if (ctx.list->RowCount() == 0 && st.ItemCount > 0)
        return true;

    const auto fail = [&ctx](int number, const QString& description) {
        LogError(ctx, number, description, QStringLiteral("Save Data"), QString());
        // The save is abandoned; clearing Busy keeps the program from staying blocked.
        ctx.state.Busy = false;
        return false;
    };

    QSaveFile file(DataFile(ctx, GroupFileName(st.Config.GroupIndex)));
    if (!file.open(QIODevice::WriteOnly)) {
        const FileFailure failure = DescribeFileError(FileError::OpenFailed);
        return fail(failure.number, failure.description);
    }
    for (int row = 0; row < ctx.list->RowCount(); ++row) {
        const auto item = ItemFromRow(*ctx.list, row);
        if (!item) {
            file.cancelWriting();
            return fail(13, QStringLiteral("Type mismatch"));
        }
        file.write(FormatItemBlock(*item));
        PauseMs(ctx, 10);
    }
    file.write(ClosingBlock());
    if (!file.commit()) {
        const FileFailure failure = DescribeFileError(FileError::WriteFailed);
        return fail(failure.number, failure.description);
    }

    PauseMs(ctx, 10);

    const QRect placement = ctx.shell->WindowPlacementTwips();
    if (placement.left() > 0 && placement.top() > 0) {
        st.Config.WindowHeight = placement.height();
        st.Config.WindowWidth = placement.width();
        st.Config.WindowLeft = placement.left();
        st.Config.WindowTop = placement.top();
    }

    for (FileError (*write)(AppContext&) : {&WriteOptions, &WriteConfig, &WriteSound}) {
        if (const FileError error = write(ctx); error != FileError::None) {
            const FileFailure failure = DescribeFileError(error);
            return fail(failure.number, failure.description);
        }
    }
    st.Busy = false;
    return true;
}
