// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupmanagerwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "platform/placement.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "platform/twips.h"
#include "core/storage/groupmanager.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

namespace {

// Takes the place and size in twips and converts them together through PixelRect; an empty tool
// tip leaves the button with none.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tooltip,
                        const QRect& twips)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    button->setGeometry(PixelRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return button;
}

// A name must fit its record in the name file, which counts bytes, not characters.
class NameBytesValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // The byte count of the encoded text decides, not its length: where a character takes more
    // than one byte in the file's encoding, the limit is reached with fewer characters, and a
    // keystroke past it is refused outright.
    State validate(QString& input, int&) const override
    {
        return EncodeFileText(input).size() > MaxGroupNameBytes ? Invalid : Acceptable;
    }
};

// Sets the flag for the life of the guard, early returns included, and clears it to false rather
// than to its earlier value, so each handler tests the flag before making one.
class WorkGuard
{
public:
    explicit WorkGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~WorkGuard() { m_flag = false; }
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Sizes and places are given in twips and turned into pixels; the window is built hidden, and Open
// shows it.
GroupManagerWindow::GroupManagerWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent)
    , m_ctx(ctx)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmGroupMgr"));
    setWindowTitle(QStringLiteral("Talvon - Group Manager"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, so the main window stays usable while the manager is up.
    setModal(false);
    setFixedSize(Pixels(3375), Pixels(2310));

    m_list->setObjectName(QStringLiteral("lstGroups"));
    m_list->setAccessibleName(QStringLiteral("Groups"));
    m_list->setGeometry(PixelRect(0, 0, 3375, 2010));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    m_open = MakeButton(this, QStringLiteral("cmdOpen"), QStringLiteral("OK"),
                        QStringLiteral("Open selected Group List"), QRect(0, 2040, 615, 255));
    m_add = MakeButton(this, QStringLiteral("cmdAdd"), QStringLiteral("Add"), QStringLiteral("A a new group to list"),
                       QRect(720, 2040, 735, 255));
    m_remove = MakeButton(this, QStringLiteral("cmdRemove"), QStringLiteral("Remove"),
                          QStringLiteral("Remove selected Group from list."), QRect(1560, 2040, 855, 255));
    m_close = MakeButton(this, QStringLiteral("cmdClose"), QStringLiteral("Close"),
                         QStringLiteral("Close Group Manager"), QRect(2520, 2040, 855, 255));
    // Return in the list presses OK.
    m_open->setDefault(true);

    connect(m_open, &QPushButton::clicked, this, &GroupManagerWindow::OnOk);
    connect(m_add, &QPushButton::clicked, this, &GroupManagerWindow::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &GroupManagerWindow::OnRemove);
    connect(m_close, &QPushButton::clicked, this, &GroupManagerWindow::OnClose);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &GroupManagerWindow::OnDoubleClick);
}

void GroupManagerWindow::Open()
{
    // Held through the opening steps, so a button click let through by their pauses finds the
    // window working and does nothing.
    WorkGuard guard(m_working);
    m_groups = OpenGroupManager(m_ctx);
    move(PlaceAtPointer(m_ctx.state.CursorPos, size()));
    // The list keeps its own colours when the scheme gives no valid colour.
    if (const QColor colour = SchemeColour(m_ctx.state.Config.ColourScheme); colour.isValid()) {
        QPalette palette = m_list->palette();
        palette.setColor(QPalette::Base, colour);
        m_list->setPalette(palette);
    }
    ShowGroups();
    show();
}

void GroupManagerWindow::OnOk()
{
    // Returns at once while another of the window's steps runs, so the group list is not changed
    // underneath it.
    if (m_working)
        return;
    WorkGuard guard(m_working);
    OpenSelected(OpenWay::OkButton);
}

void GroupManagerWindow::OnDoubleClick()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    OpenSelected(OpenWay::DoubleClick);
}

void GroupManagerWindow::OpenSelected(OpenWay way)
{
    TakeSelection();
    // The window stays up when the chosen group is not opened, so the user may pick again.
    if (OpenChosenGroup(m_ctx, m_groups, way))
        Leave();
}

void GroupManagerWindow::OnAdd()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    // The name window is made once and reused while it is open; after it closes and deletes itself
    // the pointer is null, so the next Add checks for room again and builds a fresh one with a new
    // suggestion.
    if (!m_nameWindow) {
        if (!RoomForGroup(m_ctx, m_groups))
            return;
        m_nameWindow = new GroupNameWindow(SuggestedGroupName(m_ctx, m_groups), this);
        connect(m_nameWindow->OkButton(), &QPushButton::clicked, this, &GroupManagerWindow::OnNameOk);
        m_nameWindow->move(PlaceAtPointer(m_ctx.state.CursorPos, m_nameWindow->size()));
    }
    m_nameWindow->show();
    m_nameWindow->raise();
    m_nameWindow->activateWindow();
}

void GroupManagerWindow::OnNameOk()
{
    // The name window may already be gone when a queued click arrives.
    if (m_working || !m_nameWindow)
        return;
    WorkGuard guard(m_working);
    // The core reads the selection from m_groups, so the list's current choice is taken first.
    TakeSelection();
    switch (AddGroup(m_ctx, m_groups, m_nameWindow->NameBox()->text())) {
    // An empty name beeps and leaves the name window open for another try.
    case AddGroupResult::Empty:
        QApplication::beep();
        return;
    // A name already in use leaves the name window open with its text.
    case AddGroupResult::Taken:
        return;
    // With no room left the name window goes, and the list is not redrawn since nothing was added.
    case AddGroupResult::Full:
        m_nameWindow->close();
        return;
    case AddGroupResult::Added:
        break;
    }
    // Only an added group redraws the list, before the name window closes.
    ShowGroups();
    m_nameWindow->close();
}

void GroupManagerWindow::OnRemove()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    TakeSelection();
    // The list is redrawn only when the core reports that a group was removed.
    if (RemoveChosenGroup(m_ctx, m_groups))
        ShowGroups();
}

void GroupManagerWindow::OnClose()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    TakeSelection();
    // Shown before the names are written: their pause lets the list be seen.
    if (m_groups.Selected < 0) {
        // With nothing chosen, the first entry ("Default") becomes the selection both in m_groups
        // and on screen.
        m_groups.Selected = 0;
        Select(0);
    }
    CloseGroupManager(m_ctx, m_groups);
    Leave();
}

void GroupManagerWindow::Leave()
{
    // Set before close() so closeEvent accepts the close instead of treating it as a request from
    // the window manager.
    m_leaving = true;
    if (m_nameWindow)
        m_nameWindow->close();
    LeaveGroupManager(m_ctx);
    close();
}

void GroupManagerWindow::closeEvent(QCloseEvent* event)
{
    if (!m_leaving && !m_ctx.state.Closing) {
        // The window manager may offer a close (Alt+F4, the task bar) though the window has no close box:
        // that is the Close button, run once this event is done, since Close closes the window itself. While
        // one of the window's own steps runs, the request is passed over and the window stays usable.
        if (event->spontaneous() && !m_working)
            QTimer::singleShot(0, this, &GroupManagerWindow::OnClose);
        // Ignored whether or not OnClose is queued; OnClose ends through Leave, which sets
        // m_leaving so that its own close is accepted.
        event->ignore();
        return;
    }
    // Left through a button, or at the program's end, when DialogOpen stays as the shutdown set it.
    m_leaving = true;
    if (m_nameWindow)
        m_nameWindow->close();
    event->accept();
}

void GroupManagerWindow::TakeSelection()
{
    // Stores -1 when no row is selected.
    m_groups.Selected = SelectedIndex();
}

void GroupManagerWindow::ShowGroups()
{
    // Clearing drops the selection, so the stored index puts it back once the names are in.
    m_list->clear();
    m_list->addItems(m_groups.Entries());
    if (m_groups.Selected >= 0)
        Select(m_groups.Selected);
}

int GroupManagerWindow::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Single selection allows at most one selected item, so the first is the choice.
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

void GroupManagerWindow::Select(int index)
{
    // Moves the current row and the selection together, so SelectedIndex reads the same row back.
    m_list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

GroupNameWindow::GroupNameWindow(const QString& suggestedName, QWidget* parent)
    : FixedDialog(parent)
    , m_name(new QLineEdit(suggestedName, this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmGroupMgrADD"));
    setWindowTitle(QStringLiteral("Enter a name for the Group"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(Pixels(4680), Pixels(555));

    m_name->setObjectName(QStringLiteral("txtName"));
    m_name->setAccessibleName(QStringLiteral("Group name"));
    m_name->setGeometry(PixelRect(120, 120, 3015, 285));
    m_name->setToolTip(QStringLiteral("Enter a group name, i.e, Bicycles, Music, Items i want etc"));
    // Caps the character count; the validator then caps the byte count, and both limits apply.
    m_name->setMaxLength(MaxGroupNameBytes);
    m_name->setValidator(new NameBytesValidator(m_name));
    // The suggested name starts selected, so typing replaces it.
    m_name->selectAll();

    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(PixelRect(3240, 120, 495, 375));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(PixelRect(3840, 120, 735, 375));
    // Cancel only closes; with WA_DeleteOnClose the window is deleted and the manager's QPointer
    // to it becomes null. The OK button is wired by the manager.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}
