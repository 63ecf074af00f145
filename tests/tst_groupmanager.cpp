// SPDX-License-Identifier: GPL-3.0-or-later
// The group manager and the new-name window as the user drives them: opening, the suggested name, adding,
// the group limit, removing, opening a group, closing, and the name box's byte limit. The steps behind the
// buttons are tested without the window in tst_grouprules.
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <optional>

#include "core/state/watchlistmodel.h"
#include "harness.h"
#include "platform/recordfile.h"
#include "core/storage/groupfile.h"
#include "ui/groupmanagerwindow.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

using namespace Qt::StringLiterals;

namespace {

// Base of the item numbers in the seeded item files. Subtracting it from a number read back gives
// the group, so 110000000005 reads as group 5.
constexpr qint64 FirstNumber = 110000000000;

// Group k's item file holds one item numbered FirstNumber + k, so a moved file shows where it came from.
QByteArray ItemFile(int group)
{
    // The number sits on the first line between spaces, and GroupInFile trims them off before
    // parsing. The remaining lines are fixed, so the files of different groups differ only in that
    // number.
    return " " + QByteArray::number(FirstNumber + group) +
           " \r\nLot\r\n 1 \r\n 1 \r\n12/20/2026 10:00:00 AM\r\nFalse\r\n\r\n" + QByteArray("\r\n").repeated(7);
}

// The group whose item the file holds (0 for the default group), or -1 when the file is missing.
int GroupInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Only the first line is read. Trimming drops the spaces and the line break around the number
    // before toLongLong parses it.
    return static_cast<int>(file.readLine().trimmed().toLongLong() - FirstNumber);
}

// Builds the name file from raw bytes, one record of RecordLength bytes per name: a two-byte
// length, the name's bytes, then zero padding. Taking bytes rather than strings lets a test write
// a name that is not UTF-8.
QByteArray NameRecords(const QList<QByteArray>& names)
{
    QByteArray out;
    for (const QByteArray& name : names) {
        QByteArray record(RecordLength, '\0');
        // Low byte first, then high byte: a 300-byte name gives 0x2C, then 0x01.
        record[0] = static_cast<char>(name.size() & 0xff);
        record[1] = static_cast<char>(name.size() >> 8);
        // The name overwrites the zeros from offset 2, so the rest of the record stays zero
        // padding.
        record.replace(2, name.size(), name);
        out += record;
    }
    return out;
}

// Encodes each name as UTF-8 before building its record.
QByteArray NameRecords(const QStringList& names)
{
    QList<QByteArray> bytes;
    for (const QString& name : names)
        bytes.append(name.toUtf8());
    return NameRecords(bytes);
}

// The name file read byte by byte, or no value when it is missing.
std::optional<QStringList> NamesOnDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A file whose size is not a multiple of RecordLength yields one marker entry. Any comparison
    // with the expected names then fails visibly instead of reading a partial record.
    if (bytes.size() % RecordLength != 0)
        return QStringList{u"<not whole records>"_s};
    QStringList names;
    for (qsizetype at = 0; at < bytes.size(); at += RecordLength) {
        // The length is read back in the same low-byte-first order NameRecords writes. The bytes
        // after it are decoded as UTF-8.
        const int length = static_cast<uchar>(bytes[at]) | (static_cast<uchar>(bytes[at + 1]) << 8);
        names.append(QString::fromUtf8(bytes.mid(at + 2, length)));
    }
    return names;
}

// Reads GroupIndex from the config file rather than from the in-memory state, so a test can check
// that the value was saved.
qint16 GroupIndexOnDisk(Harness& h)
{
    return UnpackConfig(ReadRecordFile(h.Data(ConfigFileName))).GroupIndex;
}

// Settings from an earlier run with the given open group, names and item files; then the program's start.
bool Start(Harness& h, std::optional<QStringList> names, int groupIndex, const QList<int>& itemFiles,
           int colourScheme = 1)
{
    // SeedSettings writes the config that is then read back, changed and rewritten. All of this
    // must be on disk before Load reads it.
    h.SeedSettings();
    ConfigRecord config = UnpackConfig(ReadRecordFile(h.Data(ConfigFileName)));
    config.GroupIndex = static_cast<qint16>(groupIndex);
    config.ColourScheme = static_cast<qint16>(colourScheme);
    TestProfile::WriteFile(h.Data(ConfigFileName), PackConfig(config));
    // With no names the name file stays absent, the case in which the manager opens with nothing
    // selected.
    if (names)
        TestProfile::WriteFile(h.Data(GroupNamesFileName), NameRecords(*names));
    // Each listed group gets a file holding its own item number, so GroupShown and GroupInFile can
    // tell which group's file ended up where.
    for (int group : itemFiles)
        TestProfile::WriteFile(h.Data(GroupFileName(group)), ItemFile(group));
    if (!h.window->Load())
        return false;
    // Timer1 is stopped after loading so that it does not fire between the test's steps.
    h.window->Timer1()->stop();
    return true;
}

GroupManagerWindow* OpenManager(Harness& h)
{
    // The manager is parented to the main window. Tests keep it in a QPointer because opening a
    // group or closing destroys it.
    auto* manager = new GroupManagerWindow(h.ctx(), h.window.get());
    manager->Open();
    return manager;
}

QListWidget* List(QWidget* manager)
{
    // Controls are looked up by object name. Renaming lstGroups or a cmd button in the window
    // makes these lookups return null.
    return manager->findChild<QListWidget*>(u"lstGroups"_s);
}

QPushButton* Button(QWidget* window, const QString& name)
{
    return window->findChild<QPushButton*>(name);
}

QStringList Entries(QWidget* manager)
{
    QStringList out;
    for (int i = 0; i < List(manager)->count(); ++i)
        out.append(List(manager)->item(i)->text());
    return out;
}

int Selected(QWidget* manager)
{
    const auto items = List(manager)->selectedItems();
    // Returns -1 when nothing is selected, the value the opening case without a name file expects.
    return items.isEmpty() ? -1 : List(manager)->row(items.first());
}

void SelectEntry(QWidget* manager, int row)
{
    // A negative row clears the selection, which lets closeKeepsTheOpenGroup close with nothing
    // chosen.
    if (row < 0)
        List(manager)->clearSelection();
    else
        List(manager)->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// The group whose rows the main list shows, by the item number of its first row.
int GroupShown(Harness& h)
{
    // Returns -1 for an empty list. Otherwise it is the first row's item number minus FirstNumber,
    // so 110000000002 gives group 2.
    if (h.ctx().list->RowCount() == 0)
        return -1;
    return static_cast<int>(h.ctx().list->Text(0, WatchListModel::ItemNumber).toLongLong() - FirstNumber);
}

// Qt Test sends a widget's double-click event alone; the view reacts only to a second press on the item.
void DoubleClick(QListWidget* list, int row)
{
    // Scrolling first keeps the row inside the viewport, which matters with the 50 entries of
    // maximumGroups.
    list->scrollToItem(list->item(row));
    // The point is the item's centre in viewport coordinates, because the viewport is the widget
    // that receives the mouse events.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

GroupNameWindow* ClickAdd(GroupManagerWindow* manager)
{
    Button(manager, u"cmdAdd"_s)->click();
    // Returns the name window the manager holds after the click, or null when adding was refused,
    // as at the group limit.
    return manager->NameWindow();
}

// Prompts are recorded as title and message joined by a bar. %1 takes the name of the group being
// removed.
const QString ConfirmRemove = u"Confirm Remove Group|[%1]\nRemove this group? This will also erase all\n"
                              u"items contained in the group"_s;

} // namespace

// Each _data function feeds the matching test one row at a time.
class TestGroupManager : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void suggestedName_data();
    void suggestedName();
    void addName_data();
    void addName();
    void maximumGroups();
    void openGroup_data();
    void openGroup();
    void removeRenumbers_data();
    void removeRenumbers();
    void closeKeepsTheOpenGroup();
    void nameLimitInBytes();
};

void TestGroupManager::opening_data()
{
    QTest::addColumn<QStringList>("names"); // none: no name file
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<int>("selected");

    const QStringList two{u"Cameras"_s, u"Books"_s};
    // GroupIndex counts rows with Default as row 0, so index 2 selects Books.
    QTest::newRow("open group selected") << two << 2 << 2;
    QTest::newRow("default group open") << two << 0 << 0;
    // Index 5 lies past the two names, so the selection falls back to Default in row 0.
    QTest::newRow("open group past the names: Default") << two << 5 << 0;
    QTest::newRow("no name file: nothing selected") << QStringList{} << 0 << -1;
}

void TestGroupManager::opening()
{
    QFETCH(QStringList, names);
    QFETCH(int, groupIndex);
    QFETCH(int, selected);

    Harness h;
    // Only the open group gets an item file. The colour scheme is set to 3 instead of Start's
    // default of 1 before the list colour is checked.
    QVERIFY(Start(h, names.isEmpty() ? std::nullopt : std::optional(names), groupIndex, {groupIndex}, 3));
    // A row added since the last save: opening saves the open group into its own file.
    h.ctx().list->AppendRow(
        {u"110000000077"_s, u"New"_s, u"$2.00"_s, u"1"_s, u"x"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
    // The pointer is placed before the manager opens, because opening records its position and
    // places the window from it.
    QCursor::setPos(300, 150);

    QPointer<GroupManagerWindow> manager = OpenManager(h);
    QVERIFY(manager->isVisible());
    QCOMPARE(manager->windowTitle(), u"Talvon - Group Manager"_s);
    // There is no title-bar close button. closeKeepsTheOpenGroup checks that the buttons are the
    // only way out.
    QVERIFY(!(manager->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(h.ctx().state.DialogOpen);
    QVERIFY(!h.ctx().state.Busy);
    // The list starts with Default, then the names in file order. With no name file only Default
    // is listed.
    QCOMPARE(Entries(manager), QStringList{u"Default"_s} + names);
    // GroupCount counts the names only, not Default, so it is one less than the number of rows.
    QCOMPARE(h.ctx().state.GroupCount, qint16(names.size()));
    QCOMPARE(Selected(manager), selected);
    QCOMPARE(List(manager)->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xFF));
    // Ten twips per pixel of the pointer: two-thirds of its position.
    QCOMPARE(h.ctx().state.CursorPos, QPoint(300, 150));
    QCOMPARE(manager->pos(), QPoint(200, 100));
    QVERIFY(TestProfile::ReadFile(h.Data(GroupFileName(groupIndex))).contains("110000000077"));
    // Opening also wrote GroupIndex back to the config file.
    QCOMPARE(GroupIndexOnDisk(h), qint16(groupIndex));
}

void TestGroupManager::suggestedName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("removeRow");
    QTest::addColumn<QString>("suggested");

    // The rule's cases are in tst_grouprules; here the name window shows the suggestion.
    const QStringList two{u"Group 1"_s, u"Group 2"_s};
    // Removing row 2 leaves only Group 1, yet the suggestion is Group 3, not Group 2.
    QTest::newRow("a removal does not lower the count") << two << 2 << u"Group 3"_s;
}

void TestGroupManager::suggestedName()
{
    QFETCH(QStringList, names);
    QFETCH(int, removeRow);
    QFETCH(QString, suggested);

    Harness h;
    QVERIFY(Start(h, names, 0, {}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);
    // Only a positive row triggers a removal. Its confirmation is answered Yes in advance.
    if (removeRow > 0) {
        SelectEntry(manager, removeRow);
        h.prompts.SetNextAnswer(Prompts::Answer::Yes);
        Button(manager, u"cmdRemove"_s)->click();
        // The list drops from three rows to two, which equals names.size().
        QCOMPARE(Entries(manager).size(), names.size());
    }
    GroupNameWindow* nameWindow = ClickAdd(manager);
    QVERIFY(nameWindow && nameWindow->isVisible());
    QCOMPARE(nameWindow->objectName(), u"frmGroupMgrADD"_s);
    QCOMPARE(nameWindow->windowTitle(), u"Enter a name for the Group"_s);
    QCOMPARE(nameWindow->NameBox()->text(), suggested);
}

void TestGroupManager::addName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("asked");

    // The duplicate check is case-sensitive, so group 1 is accepted next to Group 1.
    QTest::newRow("differs only in case") << u"group 1"_s << true << QString();
    QTest::newRow("new name") << u"Bicycles"_s << true << QString();
    QTest::newRow("existing name") << u"Group 1"_s << false << u"Talvon|Group Name Already Exists!"_s;
    // Default is rejected although it is not in the name file.
    QTest::newRow("Default is taken") << u"Default"_s << false << u"Talvon|Group Name Already Exists!"_s;
    // An empty name adds nothing and asks nothing, and the name window stays open.
    QTest::newRow("empty: nothing") << QString() << false << QString();
}

void TestGroupManager::addName()
{
    QFETCH(QString, typed);
    QFETCH(bool, added);
    QFETCH(QString, asked);

    Harness h;
    QVERIFY(Start(h, QStringList{u"Group 1"_s}, 0, {}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);
    QPointer<GroupNameWindow> nameWindow = ClickAdd(manager);
    // setText replaces the suggested name. Clicking OK then runs the add step.
    nameWindow->NameBox()->setText(typed);
    nameWindow->OkButton()->click();

    if (added) {
        QCOMPARE(Entries(manager), (QStringList{u"Default"_s, u"Group 1"_s, typed}));
        // The new name is selected, in row 2 after Default and Group 1.
        QCOMPARE(Selected(manager), 2);
        QCOMPARE(h.ctx().state.GroupCount, qint16(2));
        QVERIFY(h.prompts.Asked().isEmpty());
        // The name is on disk before the manager is left.
        QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(QStringList{u"Group 1"_s, typed}));
        // The name window goes away after a successful add, but not at once, hence the wait. The
        // manager stays open.
        QTRY_VERIFY_WITH_TIMEOUT(nameWindow.isNull(), 2000);
        QVERIFY(manager->isVisible());
        return;
    }
    QCOMPARE(Entries(manager), (QStringList{u"Default"_s, u"Group 1"_s}));
    QCOMPARE(h.ctx().state.GroupCount, qint16(1));
    // On a refusal the name window stays visible so the user can type again. A duplicate name gets
    // a Critical prompt.
    QCOMPARE(h.prompts.Asked(), asked.isEmpty() ? QStringList{} : QStringList{asked});
    if (!asked.isEmpty())
        QCOMPARE(h.prompts.AskedIcons().last(), Prompts::Icon::Critical);
    QVERIFY(nameWindow->isVisible());
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(QStringList{u"Group 1"_s}));
}

void TestGroupManager::maximumGroups()
{
    QStringList names;
    // 49 names plus Default make 50 entries, which is the limit, so both opening with OK and
    // adding are refused below.
    for (int i = 1; i <= 49; ++i)
        names.append(u"Name "_s + QString::number(i));
    Harness h;
    // Only Default and group 5 get item files, enough to tell which group's rows are loaded.
    QVERIFY(Start(h, names, 0, {0, 5}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);

    SelectEntry(manager, 5);
    // OK at the limit gives a warning and leaves the open group and its rows as they were.
    Button(manager, u"cmdOpen"_s)->click();
    QCOMPARE(h.prompts.Asked(), QStringList{u"Talvon|Maximum allowed groups reached, please remove unused groups"_s});
    QCOMPARE(h.prompts.AskedIcons(), QList<Prompts::Icon>{Prompts::Icon::Warning});
    QVERIFY(manager->isVisible());
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(0));
    QCOMPARE(GroupShown(h), 0);

    // Adding is held at the limit too, with the same message, and no name window opens.
    QVERIFY(!ClickAdd(manager));
    QCOMPARE(h.prompts.Asked().size(), 2);
    QCOMPARE(h.prompts.Asked().last(), u"Talvon|Maximum allowed groups reached, please remove unused groups"_s);
    QCOMPARE(Entries(manager).size(), 50);

    // A double-click still opens the group.
    QListWidget* list = List(manager);
    DoubleClick(list, 5);
    // Opening by double-click closes and destroys the manager, which turns the QPointer null.
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(5));
    QCOMPARE(GroupIndexOnDisk(h), qint16(5));
    QCOMPARE(GroupShown(h), 5);
    QVERIFY(!h.ctx().state.DialogOpen);
    // The name file still holds 49 names, because opening a group neither adds nor drops any.
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName))->size(), 49);
}

void TestGroupManager::openGroup_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("OK button") << u"ok"_s;
    QTest::newRow("Enter presses OK") << u"enter"_s;
    QTest::newRow("double-click") << u"double-click"_s;
}

void TestGroupManager::openGroup()
{
    QFETCH(QString, way);

    Harness h;
    // Groups 0 and 2 have item files. Books, in row 2, is opened in each of the three ways.
    QVERIFY(Start(h, QStringList{u"Cameras"_s, u"Books"_s}, 0, {0, 2}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);
    QListWidget* list = List(manager);
    SelectEntry(manager, 2);
    if (way == u"ok"_s)
        Button(manager, u"cmdOpen"_s)->click();
    else if (way == u"enter"_s)
        QTest::keyClick(list, Qt::Key_Return);
    else
        DoubleClick(list, 2);

    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    QVERIFY(!h.ctx().state.DialogOpen);
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(2));
    QCOMPARE(GroupIndexOnDisk(h), qint16(2));
    QCOMPARE(GroupShown(h), 2);
    // Exactly one row is shown, Books's own item, with none from Default.
    QCOMPARE(h.ctx().list->RowCount(), 1);
    // The main window's title shows the open group's name in brackets.
    QCOMPARE(h.window->windowTitle(), u"Talvon  [Books]  "_s);
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(QStringList{u"Cameras"_s, u"Books"_s}));
}

void TestGroupManager::removeRenumbers_data()
{
    QTest::addColumn<int>("groupIndex");
    QTest::addColumn<QList<int>>("files");
    QTest::addColumn<int>("removed");
    // The group whose item file GrpData1, 2, 3 holds afterwards; -1 for none.
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("openAfter");

    // The renumbering's cases are in tst_grouprules; here the window shows what is left.
    const QList<int> all{0, 1, 2, 3};
    // Removing the open group 2 moves file 3 down to file 2, leaves file 3 missing, and makes
    // Default the open group.
    QTest::newRow("the open group") << 2 << all << 2 << QList<int>{1, 3, -1} << 0;
    // Removing group 1 while group 3 is open moves files 2 and 3 down to 1 and 2. GroupIndex
    // follows from 3 to 2.
    QTest::newRow("a group before the open one") << 3 << all << 1 << QList<int>{2, 3, -1} << 2;
}

void TestGroupManager::removeRenumbers()
{
    QFETCH(int, groupIndex);
    QFETCH(QList<int>, files);
    QFETCH(int, removed);
    QFETCH(QList<int>, after);
    QFETCH(int, openAfter);

    Harness h;
    QStringList names{u"A"_s, u"B"_s, u"C"_s};
    QVERIFY(Start(h, names, groupIndex, files));
    QPointer<GroupManagerWindow> manager = OpenManager(h);
    SelectEntry(manager, removed);
    h.prompts.SetNextAnswer(Prompts::Answer::Yes);
    Button(manager, u"cmdRemove"_s)->click();

    // The name is names.at(removed - 1) because row 0 is Default and names holds only the user's
    // groups.
    QCOMPARE(h.prompts.Asked(), QStringList{ConfirmRemove.arg(names.at(removed - 1))});
    names.removeAt(removed - 1);
    QCOMPARE(Entries(manager), QStringList{u"Default"_s} + names);
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(GroupInFile(h.Data(GroupFileName(k))), after.at(k - 1));
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(openAfter));
    QCOMPARE(GroupIndexOnDisk(h), qint16(openAfter));
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(names));
    // Removing the open group loads Default and selects it. Removing another group keeps the shown
    // rows and the dialog state.
    if (removed == groupIndex) {
        QCOMPARE(GroupShown(h), 0);
        QCOMPARE(Selected(manager), 0);
        // Loading the default group lets timed work run again while the manager is still open.
        QVERIFY(!h.ctx().state.DialogOpen);
    } else {
        QCOMPARE(GroupShown(h), groupIndex);
        QVERIFY(h.ctx().state.DialogOpen);
    }

    // The next save writes the shown rows into the open group's file and no other.
    const QString extra = u"110000000099"_s;
    h.ctx().list->AppendRow(
        {extra, u"New"_s, u"$2.00"_s, u"1"_s, u"x"_s, FormatGeneralDate(h.clock.Now().addSecs(7200))});
    // Busy is set to true before SaveGroup is called outside any button.
    h.ctx().state.Busy = true;
    QVERIFY(SaveGroup(h.ctx()));
    QVERIFY(TestProfile::ReadFile(h.Data(GroupFileName(openAfter))).contains(extra.toLatin1()));
    // Every numbered file other than the open group's keeps what it held right after the removal.
    // With openAfter 0, all three files are checked.
    for (int k = 1; k <= 3; ++k) {
        if (k != openAfter)
            QCOMPARE(GroupInFile(h.Data(GroupFileName(k))), after.at(k - 1));
    }

    // Closing writes the names again and keeps the GroupIndex the removal left.
    Button(manager, u"cmdClose"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(names));
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(openAfter));
    QVERIFY(!h.ctx().state.DialogOpen);
}

void TestGroupManager::closeKeepsTheOpenGroup()
{
    Harness h;
    const QStringList names{u"Cameras"_s, u"Books"_s};
    QVERIFY(Start(h, names, 2, {0, 2}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);

    // No close box and no Escape: the manager is left through its buttons.
    QTest::keyClick(List(manager), Qt::Key_Escape);
    // close() is refused as well, so the window stays visible and the dialog stays marked open.
    manager->close();
    QVERIFY(manager->isVisible());
    QVERIFY(h.ctx().state.DialogOpen);

    SelectEntry(manager, -1);
    // The value -2 shows that the timer never ran, distinct from -1 for nothing selected.
    int selectedWhileClosing = -2;
    // Read during the pause that follows the old file's removal, before the window goes.
    QTimer::singleShot(100, manager, [&] { selectedWhileClosing = Selected(manager); });
    Button(manager, u"cmdClose"_s)->click();
    // The value is checked as soon as the click returns, so the timer has run inside the closing
    // step. At that moment Default, row 0, was selected, although the test had cleared the
    // selection.
    QCOMPARE(selectedWhileClosing, 0);
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    QVERIFY(!h.ctx().state.DialogOpen);
    // Group 2 stays open in memory, in the config file and in the shown rows.
    QCOMPARE(h.ctx().state.Config.GroupIndex, qint16(2));
    QCOMPARE(GroupIndexOnDisk(h), qint16(2));
    QCOMPARE(GroupShown(h), 2);
    QCOMPARE(NamesOnDisk(h.Data(GroupNamesFileName)), std::optional(names));
}

void TestGroupManager::nameLimitInBytes()
{
    Harness h;
    // A name written by an older installation in Windows-1252: 126 bytes, 252 once in UTF-8.
    TestProfile::WriteFile(h.Data(GroupNamesFileName), NameRecords(QList<QByteArray>{QByteArray(126, '\xe9')}));
    QVERIFY(Start(h, std::nullopt, 0, {}));
    QPointer<GroupManagerWindow> manager = OpenManager(h);
    // The bytes that are not valid UTF-8 are still listed, each shown as U+00E9.
    QCOMPARE(Entries(manager).at(1), QString(126, u'\u00e9'));

    QLineEdit* box = ClickAdd(manager)->NameBox();
    QCOMPARE(box->toolTip(), u"Enter a group name, i.e, Bicycles, Music, Items i want etc"_s);
    box->clear();
    // The box limits its text to 126 UTF-8 bytes, so 127 ASCII letters are cut to 126.
    box->insert(QString(127, u'a'));
    QCOMPARE(box->text(), QString(126, u'a'));
    box->clear();
    // 64 two-byte characters make 128 bytes. The insert is refused whole and leaves the box empty.
    box->insert(QString(64, u'\u00e9'));
    QVERIFY(box->text().isEmpty());
    // 63 two-byte characters are exactly 126 bytes and fit.
    box->insert(QString(63, u'\u00e9'));
    QCOMPARE(box->text(), QString(63, u'\u00e9'));

    Button(manager, u"cmdClose"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
    // Cut between whole characters, so the record still reads as UTF-8.
    const QByteArray file = TestProfile::ReadFile(h.Data(GroupNamesFileName));
    // There is only one record, because the typed name was never confirmed. The file holds just
    // the earlier name, rewritten.
    QCOMPARE(file.size(), RecordLength);
    const int length = static_cast<uchar>(file[0]) | (static_cast<uchar>(file[1]) << 8);
    // The earlier name, 252 bytes in UTF-8, is cut to 126 bytes, which is exactly 63 two-byte
    // characters.
    QCOMPARE(length, 126);
    // A strict decoder flags any sequence that the cut left split.
    QStringDecoder strict(QStringDecoder::Utf8);
    const QString name = strict.decode(file.mid(2, length));
    QVERIFY(!strict.hasError());
    QCOMPARE(name, QString(63, u'\u00e9'));
}

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestGroupManager)
#include "tst_groupmanager.moc"
