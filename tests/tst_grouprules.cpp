// SPDX-License-Identifier: GPL-3.0-or-later
// The group manager's steps without the window: the list at opening, the suggested name, adding within the
// group limit, opening, removing with the renumbering of item files and of GroupIndex, closing, and the
// name file's byte limit.
#include <QFile>
#include <QTest>

#include <optional>

#include "core/state/watchlistmodel.h"
#include "core/storage/groupfile.h"
#include "core/storage/groupmanager.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"
#include "coreharness.h"
#include "logcapture.h"
#include "platform/recordfile.h"
#include "platform/regional.h"

using namespace Qt::StringLiterals;

namespace {

// Item numbers in the seeded files are this base plus the group, so 110000000003 marks group 3's
// file.
constexpr qint64 FirstNumber = 110000000000;

// Group k's item file holds one item numbered FirstNumber + k, so a moved file shows where it came from.
QByteArray ItemFile(int group)
{
    // Only the number on the first line varies between groups, and the spaces around it are
    // trimmed when it is read back.
    return " " + QByteArray::number(FirstNumber + group) +
           " \r\nLot\r\n 1 \r\n 1 \r\n12/20/2026 10:00:00 AM\r\nFalse\r\n\r\n" + QByteArray("\r\n").repeated(7);
}

// The group whose item the file holds (0 for the default group), or -1 when the file is missing.
int GroupInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Only the first line is parsed, and the base is subtracted to give the group.
    return static_cast<int>(file.readLine().trimmed().toLongLong() - FirstNumber);
}

// The name file's records as the file format defines them, written byte by byte.
QByteArray NameRecords(const QStringList& names)
{
    QByteArray out;
    for (const QString& name : names) {
        const QByteArray bytes = name.toUtf8();
        QByteArray record(RecordLength, '\0');
        // Length low byte first, then high byte: a 5-byte name gives 5, then 0.
        record[0] = static_cast<char>(bytes.size() & 0xff);
        record[1] = static_cast<char>(bytes.size() >> 8);
        // The name's bytes overwrite the zeros from offset 2, so the record keeps its fixed size
        // with zero padding after the name.
        record.replace(2, bytes.size(), bytes);
        out += record;
    }
    return out;
}

// None of these names has the form Group n, so in groupLimit the suggestion is simply the name
// count plus one.
QStringList Names(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(u"Name "_s + QString::number(i));
    return names;
}

// Settings of an earlier run with the given open group, names and item files, loaded as the program's
// start loads them.
struct Groups : CoreHarness
{
    // GroupIndex is set in ctx.state and written with WriteConfig after SeedSettings. LoadGroup
    // then reads the open group's item file into list.
    Groups(std::optional<QStringList> names, int groupIndex, const QList<int>& itemFiles)
    {
        SeedSettings();
        ctx.state.Config.GroupIndex = static_cast<qint16>(groupIndex);
        WriteConfig(ctx);
        if (names)
            TestProfile::WriteFile(Data(GroupNamesFileName), NameRecords(*names));
        for (int group : itemFiles)
            TestProfile::WriteFile(Data(GroupFileName(group)), ItemFile(group));
        // LoadGroup runs last so that it sees the names and item files written just before it.
        LoadGroup(ctx);
    }

    std::optional<QStringList> NamesOnDisk() const
    {
        // Returns no value when the name file is absent, so a test can tell a deleted file from an
        // empty list. Otherwise the program's own ReadGroupNames parses it.
        if (!QFile::exists(Data(GroupNamesFileName)))
            return std::nullopt;
        return ReadGroupNames(Data(GroupNamesFileName));
    }
    // Read from the config file, so it shows what was saved rather than ctx.state.
    qint16 GroupIndexOnDisk() const { return UnpackConfig(ReadRecordFile(Data(ConfigFileName))).GroupIndex; }
    // The group whose rows the list shows, by the item number of its first row.
    int GroupShown() const
    {
        if (list.RowCount() == 0)
            return -1;
        // The first row's item number minus the base, so 110000000053 gives 53.
        return static_cast<int>(list.Text(0, WatchListModel::ItemNumber).toLongLong() - FirstNumber);
    }
    // Returns -1 when the group's item file is missing.
    int InFile(int group) const { return GroupInFile(Data(GroupFileName(group))); }
};

const QString ConfirmRemove = u"Confirm Remove Group|[%1]\nRemove this group? This will also erase all\n"
                              u"items contained in the group"_s;
// Adding and opening with OK at the limit both show this text.
const QString MaximumGroups = u"Talvon|Maximum allowed groups reached, please remove unused groups"_s;

} // namespace

// Calls the manager's steps directly on a GroupList, with prompts answered in advance.
class TestGroupRules : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void suggestedName_data();
    void suggestedName();
    void addName_data();
    void addName();
    void groupLimit();
    void removeAfterTooManyGroups();
    void openGroup_data();
    void openGroup();
    void removeRefused_data();
    void removeRefused();
    void removeRenumbers_data();
    void removeRenumbers();
    void removingTheLastNameDeletesTheNameFile();
    void closeWritesTheNames();
    void leaveKeepsTheShutdownHold();
    void fitGroupName_data();
    void fitGroupName();
    void namesKeepTheirBytes();
    void nameFileFailuresAreLogged();
};

void TestGroupRules::opening_data()
{
    QTest::addColumn<QStringList>("names"); // none: no name file
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<int>("selected");

    const QStringList two{u"Cameras"_s, u"Books"_s};
    QTest::newRow("open group selected") << two << 2 << 2;
    QTest::newRow("default group open") << two << 0 << 0;
    QTest::newRow("open group past the names: Default") << two << 5 << 0;
    QTest::newRow("no name file: nothing selected") << QStringList{} << 0 << -1;
}

void TestGroupRules::opening()
{
    QFETCH(QStringList, names);
    QFETCH(int, groupIndex);
    QFETCH(int, selected);

    Groups h(names.isEmpty() ? std::nullopt : std::optional(names), groupIndex, {groupIndex});
    // A row added since the last save: opening saves the open group into its own file.
    h.list.AppendRow(
        {u"110000000077"_s, u"New"_s, u"$2.00"_s, u"1"_s, u"x"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
    // The pointer position is set through the shell, and opening copies it into CursorPos.
    h.shell.SetCursorPosition(QPoint(300, 150));

    // OpenGroupManager returns the entries the window would show, with Default first. It also
    // saves the open group and marks the dialog open.
    const GroupList groups = OpenGroupManager(h.ctx);
    QCOMPARE(groups.Entries(), QStringList{u"Default"_s} + names);
    // Count includes Default, so it is one more than GroupCount.
    QCOMPARE(groups.Count(), names.size() + 1);
    QCOMPARE(groups.Selected, selected);
    QCOMPARE(h.ctx.state.GroupCount, qint16(names.size()));
    QVERIFY(h.ctx.state.DialogOpen);
    QCOMPARE(h.ctx.state.CursorPos, QPoint(300, 150));
    QVERIFY(TestProfile::ReadFile(h.Data(GroupFileName(groupIndex))).contains("110000000077"));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(groupIndex));
}

void TestGroupRules::suggestedName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("removeRow");
    QTest::addColumn<QString>("suggested");

    const QStringList two{u"Group 1"_s, u"Group 2"_s};
    // A removeRow of -1 means no removal.
    QTest::newRow("after Group 1 and Group 2") << two << -1 << u"Group 3"_s;
    // After Group 2 is removed only Group 1 is left, yet the suggestion stays Group 3.
    QTest::newRow("a removal does not lower the count") << two << 2 << u"Group 3"_s;
    // Count plus one gives Group 3, which is taken, so the next number, Group 4, is offered.
    QTest::newRow("a taken name is passed") << QStringList{u"Group 1"_s, u"Group 3"_s} << -1 << u"Group 4"_s;
    // With no name file there are no names, and the first suggestion is Group 1.
    QTest::newRow("no name file") << QStringList{} << -1 << u"Group 1"_s;
}

void TestGroupRules::suggestedName()
{
    QFETCH(QStringList, names);
    QFETCH(int, removeRow);
    QFETCH(QString, suggested);

    Groups h(names.isEmpty() ? std::nullopt : std::optional(names), 0, {});
    GroupList groups = OpenGroupManager(h.ctx);
    // The removal is confirmed Yes in advance and must drop exactly one entry.
    if (removeRow > 0) {
        groups.Selected = removeRow;
        h.prompts.SetNextAnswer(Prompts::Answer::Yes);
        QVERIFY(RemoveChosenGroup(h.ctx, groups));
        QCOMPARE(groups.Count(), names.size());
    }
    QCOMPARE(SuggestedGroupName(h.ctx, groups), suggested);
}

void TestGroupRules::addName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("asked");

    // The check is case-sensitive: group 1 is added next to Group 1.
    QTest::newRow("differs only in case") << u"group 1"_s << int(AddGroupResult::Added) << QString();
    QTest::newRow("new name") << u"Bicycles"_s << int(AddGroupResult::Added) << QString();
    QTest::newRow("existing name") << u"Group 1"_s << int(AddGroupResult::Taken)
                                   << u"Talvon|Group Name Already Exists!"_s;
    QTest::newRow("Default is taken") << u"Default"_s << int(AddGroupResult::Taken)
                                      << u"Talvon|Group Name Already Exists!"_s;
    QTest::newRow("empty: nothing") << QString() << int(AddGroupResult::Empty) << QString();
}

void TestGroupRules::addName()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, asked);

    Groups h(QStringList{u"Group 1"_s}, 0, {});
    GroupList groups = OpenGroupManager(h.ctx);
    // AddGroup returns an AddGroupResult. The int casts let the data table carry it.
    QCOMPARE(int(AddGroup(h.ctx, groups, typed)), result);

    if (result == int(AddGroupResult::Added)) {
        QCOMPARE(groups.Entries(), (QStringList{u"Default"_s, u"Group 1"_s, typed}));
        // The new name is selected in row 2.
        QCOMPARE(groups.Selected, 2);
        QCOMPARE(h.ctx.state.GroupCount, qint16(2));
        QVERIFY(h.prompts.Asked().isEmpty());
        // The name is on disk before the manager is left.
        QCOMPARE(h.NamesOnDisk(), std::optional(QStringList{u"Group 1"_s, typed}));
        return;
    }
    QCOMPARE(groups.Entries(), (QStringList{u"Default"_s, u"Group 1"_s}));
    QCOMPARE(h.ctx.state.GroupCount, qint16(1));
    QCOMPARE(h.prompts.Asked(), asked.isEmpty() ? QStringList{} : QStringList{asked});
    if (!asked.isEmpty())
        QCOMPARE(h.prompts.AskedIcons().last(), Prompts::Icon::Critical);
    // A refused add leaves the name file as it was.
    QCOMPARE(h.NamesOnDisk(), std::optional(QStringList{u"Group 1"_s}));
}

void TestGroupRules::groupLimit()
{
    // 48 names and "Default": one more group fits, and then the list is at the limit of 50 entries.
    Groups h(Names(48), 0, {0, 5});
    GroupList groups = OpenGroupManager(h.ctx);
    // RoomForGroup is true with 49 entries.
    QVERIFY(RoomForGroup(h.ctx, groups));
    QCOMPARE(SuggestedGroupName(h.ctx, groups), u"Group 49"_s);
    QCOMPARE(AddGroup(h.ctx, groups, u"Group 49"_s), AddGroupResult::Added);
    QCOMPARE(groups.Count(), 50);
    QVERIFY(h.prompts.Asked().isEmpty());

    // At the limit nothing more is added, with the same message as OK gives: a group past it would be left out
    // of the renumbering after a removal.
    QVERIFY(!RoomForGroup(h.ctx, groups));
    // After the limit check and the refused add, two identical warnings are recorded. Neither the
    // list, the name file nor GroupCount changes.
    QCOMPARE(AddGroup(h.ctx, groups, u"Group 50"_s), AddGroupResult::Full);
    QCOMPARE(h.prompts.Asked(), (QStringList{MaximumGroups, MaximumGroups}));
    QCOMPARE(h.prompts.AskedIcons(), (QList<Prompts::Icon>{Prompts::Icon::Warning, Prompts::Icon::Warning}));
    QCOMPARE(groups.Count(), 50);
    // The file and GroupCount hold the 49 names left by the one successful add.
    QCOMPARE(h.NamesOnDisk()->size(), 49);
    QCOMPARE(h.ctx.state.GroupCount, qint16(49));

    // OK refuses at the limit; a double-click still opens the group.
    groups.Selected = 5;
    // OK at the limit is refused with a third warning, and nothing is loaded.
    QVERIFY(!OpenChosenGroup(h.ctx, groups, OpenWay::OkButton));
    QCOMPARE(h.prompts.Asked().size(), 3);
    QCOMPARE(h.prompts.Asked().last(), MaximumGroups);
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(0));
    QCOMPARE(h.GroupShown(), 0);
    QVERIFY(h.ctx.state.DialogOpen);
    // A double-click is not held at the limit: it loads group 5, saves its index and ends the
    // dialog.
    QVERIFY(OpenChosenGroup(h.ctx, groups, OpenWay::DoubleClick));
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(5));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(5));
    QCOMPARE(h.GroupShown(), 5);
    QVERIFY(!h.ctx.state.DialogOpen);
    QCOMPARE(h.NamesOnDisk()->size(), 49);
}

void TestGroupRules::removeAfterTooManyGroups()
{
    // An older version let the list grow past the limit; a removal still moves every later group's file.
    QList<int> files;
    // Groups 0 to 55 all get item files, 56 entries, which is over the limit of 50.
    for (int k = 0; k <= 55; ++k)
        files.append(k);
    // Group 53 is open.
    Groups h(Names(55), 53, files);
    GroupList groups = OpenGroupManager(h.ctx);
    QCOMPARE(groups.Count(), 56);
    QVERIFY(!RoomForGroup(h.ctx, groups));

    groups.Selected = 3;
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    QVERIFY(RemoveChosenGroup(h.ctx, groups));
    // Files 1 and 2 stay. Each file from 3 on now holds the next group's item, so file 4 holds
    // group 5's, up to file 54 holding group 55's.
    for (int k = 1; k <= 54; ++k)
        QCOMPARE(h.InFile(k), k < 3 ? k : k + 1);
    // File 55 is gone once its contents moved down to 54.
    QCOMPARE(h.InFile(55), -1);
    QCOMPARE(h.NamesOnDisk()->size(), 54);
    // Index 52, the 53rd name, is Name 54 because Name 3 was removed.
    QCOMPARE(h.NamesOnDisk()->at(52), u"Name 54"_s);
    // The open group moved down with its file.
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(52));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(52));
    // The rows still carry group 53's item number, though that group is now number 52.
    QCOMPARE(h.GroupShown(), 53);
    QCOMPARE(h.InFile(52), 53);
}

void TestGroupRules::openGroup_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("OK") << int(OpenWay::OkButton);
    QTest::newRow("double-click") << int(OpenWay::DoubleClick);
}

void TestGroupRules::openGroup()
{
    QFETCH(int, way);
    Groups h(QStringList{u"Cameras"_s, u"Books"_s}, 0, {0, 2});
    GroupList groups = OpenGroupManager(h.ctx);

    // Nothing chosen: the manager stays.
    groups.Selected = -1;
    // Both ways return false with nothing selected.
    QVERIFY(!OpenChosenGroup(h.ctx, groups, OpenWay(way)));
    QVERIFY(h.ctx.state.DialogOpen);
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(0));

    groups.Selected = 2;
    QVERIFY(OpenChosenGroup(h.ctx, groups, OpenWay(way)));
    QVERIFY(!h.ctx.state.DialogOpen);
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(2));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(2));
    QCOMPARE(h.GroupShown(), 2);
    // Only group 2's single item is loaded, with nothing left from Default.
    QCOMPARE(h.list.RowCount(), 1);
    // The window caption names the open group in brackets.
    QCOMPARE(h.shell.CaptionText(), u"Talvon  [Books]  "_s);
    QCOMPARE(h.NamesOnDisk(), std::optional(QStringList{u"Cameras"_s, u"Books"_s}));
}

void TestGroupRules::removeRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QList<int>>("icons");

    // Default cannot be removed. A plain message with no icon is shown, and no question is asked.
    QTest::newRow("Default") << 0 << QStringList{u"Talvon|You cannot delete the Default Group"_s}
                             << QList<int>{int(Prompts::Icon::None)};
    // Answering No asks once, with a Question icon, and removes nothing.
    QTest::newRow("answered No") << 2 << QStringList{ConfirmRemove.arg(u"Books"_s)}
                                 << QList<int>{int(Prompts::Icon::Question)};
    // With nothing selected there is no prompt at all.
    QTest::newRow("nothing selected") << -1 << QStringList{} << QList<int>{};
}

void TestGroupRules::removeRefused()
{
    QFETCH(int, row);
    QFETCH(QStringList, asked);
    QFETCH(QList<int>, icons);

    const QStringList names{u"Cameras"_s, u"Books"_s};
    Groups h(names, 1, {0, 1, 2});
    GroupList groups = OpenGroupManager(h.ctx);
    groups.Selected = row;
    // No is preset for every row, but only the row for Books gets as far as asking.
    h.prompts.SetNextAnswer(Prompts::Answer::No);
    QVERIFY(!RemoveChosenGroup(h.ctx, groups));

    QCOMPARE(h.prompts.Asked(), asked);
    QList<int> shown;
    for (Prompts::Icon icon : h.prompts.AskedIcons())
        shown.append(int(icon));
    QCOMPARE(shown, icons);
    QCOMPARE(groups.Entries(), QStringList{u"Default"_s} + names);
    // Every item file still holds its own group's item.
    for (int group : {0, 1, 2})
        QCOMPARE(h.InFile(group), group);
    QCOMPARE(h.NamesOnDisk(), std::optional(names));
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(1));
    QCOMPARE(h.GroupShown(), 1);
}

void TestGroupRules::removeRenumbers_data()
{
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<int>("removed");
    // The group whose item file GrpData1, 2, 3 holds afterwards; -1 for none.
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("openAfter");

    const QList<int> all{0, 1, 2, 3};
    QTest::newRow("the open group") << 2 << all << 2 << QList<int>{1, 3, -1} << 0;
    QTest::newRow("a group before the open one") << 3 << all << 1 << QList<int>{2, 3, -1} << 2;
    // Removing group 2 while group 1 is open moves file 3 down to 2. The open index stays 1.
    QTest::newRow("a group after the open one") << 1 << all << 2 << QList<int>{1, 3, -1} << 1;
    // Group 1 has no file. Files 2 and 3 still move down to 1 and 2, and file 3 ends up missing.
    QTest::newRow("a group without item file") << 0 << QList<int>{0, 2, 3} << 1 << QList<int>{2, 3, -1} << 0;
}

void TestGroupRules::removeRenumbers()
{
    QFETCH(int, groupIndex);
    QFETCH(QList<int>, files);
    QFETCH(int, removed);
    QFETCH(QList<int>, after);
    QFETCH(int, openAfter);

    QStringList names{u"A"_s, u"B"_s, u"C"_s};
    Groups h(names, groupIndex, files);
    GroupList groups = OpenGroupManager(h.ctx);
    groups.Selected = removed;
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    QVERIFY(RemoveChosenGroup(h.ctx, groups));

    QCOMPARE(h.prompts.Asked(), QStringList{ConfirmRemove.arg(names.at(removed - 1))});
    names.removeAt(removed - 1);
    QCOMPARE(groups.Entries(), QStringList{u"Default"_s} + names);
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(h.InFile(k), after.at(k - 1));
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(openAfter));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(openAfter));
    QCOMPARE(h.NamesOnDisk(), std::optional(names));
    if (removed == groupIndex) {
        QCOMPARE(h.GroupShown(), 0);
        // The selection moves to Default when the open group was removed, and to nothing
        // otherwise.
        QCOMPARE(groups.Selected, 0);
        // Loading the default group lets timed work run again while the manager is still open.
        QVERIFY(!h.ctx.state.DialogOpen);
    } else {
        QCOMPARE(h.GroupShown(), groupIndex);
        QCOMPARE(groups.Selected, -1);
        QVERIFY(h.ctx.state.DialogOpen);
    }

    // The next save writes the shown rows into the open group's file and no other.
    const QString extra = u"110000000099"_s;
    h.list.AppendRow({extra, u"New"_s, u"$2.00"_s, u"1"_s, u"x"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
    h.ctx.state.Busy = true;
    QVERIFY(SaveGroup(h.ctx));
    QVERIFY(TestProfile::ReadFile(h.Data(GroupFileName(openAfter))).contains(extra.toLatin1()));
    for (int k = 1; k <= 3; ++k) {
        if (k != openAfter)
            QCOMPARE(h.InFile(k), after.at(k - 1));
    }

    // The window test sees Default selected while closing. Here that selection is set by hand
    // before CloseGroupManager.
    groups.Selected = 0;
    CloseGroupManager(h.ctx, groups);
    QCOMPARE(h.NamesOnDisk(), std::optional(names));
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(openAfter));
    QVERIFY(!h.ctx.state.DialogOpen);
}

void TestGroupRules::removingTheLastNameDeletesTheNameFile()
{
    Groups h(QStringList{u"Cameras"_s}, 0, {0, 1});
    GroupList groups = OpenGroupManager(h.ctx);
    groups.Selected = 1;
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    QVERIFY(RemoveChosenGroup(h.ctx, groups));
    // Removing the only named group deletes both its item file and the name file, leaving no empty
    // name file behind.
    QVERIFY(!QFile::exists(h.Data(GroupFileName(1))));
    QVERIFY(!QFile::exists(h.Data(GroupNamesFileName)));

    CloseGroupManager(h.ctx, groups);
    // Closing with no names does not create the file again.
    QVERIFY(!QFile::exists(h.Data(GroupNamesFileName)));
}

void TestGroupRules::closeWritesTheNames()
{
    const QStringList names{u"Cameras"_s, u"Books"_s};
    Groups h(names, 2, {0, 2});
    GroupList groups = OpenGroupManager(h.ctx);
    // The name file is deleted after opening, so the check below shows CloseGroupManager writing
    // the names from the list.
    QFile::remove(h.Data(GroupNamesFileName));
    CloseGroupManager(h.ctx, groups);
    QVERIFY(!h.ctx.state.DialogOpen);
    QCOMPARE(h.ctx.state.Config.GroupIndex, qint16(2));
    QCOMPARE(h.GroupIndexOnDisk(), qint16(2));
    QCOMPARE(h.GroupShown(), 2);
    QCOMPARE(h.NamesOnDisk(), std::optional(names));
}

void TestGroupRules::leaveKeepsTheShutdownHold()
{
    Groups h(QStringList{u"Cameras"_s}, 0, {0});
    GroupList groups = OpenGroupManager(h.ctx);
    // While Closing is set, CloseGroupManager leaves DialogOpen true. With Closing cleared,
    // LeaveGroupManager clears it.
    h.ctx.state.Closing = true;
    CloseGroupManager(h.ctx, groups);
    QVERIFY(h.ctx.state.DialogOpen);
    h.ctx.state.Closing = false;
    LeaveGroupManager(h.ctx);
    QVERIFY(!h.ctx.state.DialogOpen);
}

void TestGroupRules::fitGroupName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fitted");

    const QString emoji = u"\U0001F6B2"_s; // four bytes, two UTF-16 units
    // 126 ASCII characters are 126 bytes and fit unchanged.
    QTest::newRow("126 ASCII kept") << QString(126, u'a') << QString(126, u'a');
    QTest::newRow("127 ASCII cut") << QString(127, u'a') << QString(126, u'a');
    // 64 two-byte characters are 128 bytes. One is dropped, leaving 126.
    QTest::newRow("two-byte characters") << QString(64, u'\u00e9') << QString(63, u'\u00e9');
    // 125 ASCII bytes plus the two-byte é make 127, so é is dropped whole rather than split.
    QTest::newRow("a character that would straddle the end") << QString(125, u'a') + u'\u00e9' << QString(125, u'a');
    // 32 four-byte characters are 128 bytes. 31 of them are 124, and a cut inside a pair would
    // leave half a character.
    QTest::newRow("surrogate pairs stay whole") << emoji.repeated(32) << emoji.repeated(31);
}

void TestGroupRules::fitGroupName()
{
    QFETCH(QString, name);
    QFETCH(QString, fitted);
    QCOMPARE(FitGroupName(name), fitted);
}

void TestGroupRules::namesKeepTheirBytes()
{
    Groups h(QStringList{u"Caf\u00e9"_s, u"Books"_s}, 0, {});
    GroupList groups = OpenGroupManager(h.ctx);
    CloseGroupManager(h.ctx, groups);
    // Café comes back as the same bytes, with é still two UTF-8 bytes and the records padded the
    // same way.
    QCOMPARE(TestProfile::ReadFile(h.Data(GroupNamesFileName)), NameRecords({u"Caf\u00e9"_s, u"Books"_s}));
}

void TestGroupRules::nameFileFailuresAreLogged()
{
    CoreHarness h;
    // A data folder that cannot be made: the names cannot be written, and the terminal says so.
    h.ctx.state.DataPath = u"/proc/talvon/Data/"_s;
    LogCapture log;
    // WriteGroupNames returns OpenFailed when the file cannot be opened.
    QCOMPARE(WriteGroupNames(h.ctx, {u"Cameras"_s}, 0), FileError::OpenFailed);
    const QStringList warnings = log.Of("talvon.storage", QtWarningMsg);
    // Exactly one warning is logged in the talvon.storage category, and it starts with the quoted
    // path of the name file.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(u"group names not written to \"/proc/talvon/Data/Talvon_grp.tvd\""_s),
             qPrintable(warnings.first()));
}

// Runs without a GUI application, since these steps create no widgets.
QTEST_GUILESS_MAIN(TestGroupRules)
#include "tst_grouprules.moc"
