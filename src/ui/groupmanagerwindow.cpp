// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupmanagerwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QValidator>

#include "core/state/context.h"
#include "core/state/services.h"
#include "core/state/shell.h"
#include "platform/placement.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "platform/twips.h"
#include "core/storage/groupnames.h"
#include "core/storage/groupstore.h"
#include "core/storage/settings.h"

namespace {

const QString DefaultEntry = QStringLiteral("Default");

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

    State validate(QString& input, int&) const override
    {
        return EncodeFileText(input).size() > MaxGroupNameBytes ? Invalid : Acceptable;
    }
};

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

GroupManagerWindow::GroupManagerWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent)
    , m_ctx(ctx)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmGroupMgr"));
    setWindowTitle(QStringLiteral("Talvon - Group Manager"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(Pixels(3375), Pixels(2310));

    m_list->setObjectName(QStringLiteral("lstGroups"));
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
    m_open->setDefault(true);

    connect(m_open, &QPushButton::clicked, this, &GroupManagerWindow::OnOk);
    connect(m_add, &QPushButton::clicked, this, &GroupManagerWindow::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &GroupManagerWindow::OnRemove);
    connect(m_close, &QPushButton::clicked, this, &GroupManagerWindow::OnClose);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &GroupManagerWindow::OnDoubleClick);
}

void GroupManagerWindow::Open()
{
    SharedState& st = m_ctx.state;
    WorkGuard guard(m_working);
    st.DialogOpen = true;
    st.Busy = true;

    st.CursorPos = m_ctx.shell->CursorPosition();
    move(PlaceAtPointer(st.CursorPos, size()));

    if (const QColor colour = SchemeColour(st.Config.ColourScheme); colour.isValid()) {
        QPalette palette = m_list->palette();
        palette.setColor(QPalette::Base, colour);
        m_list->setPalette(palette);
    }

    m_list->clear();
    m_list->addItem(DefaultEntry);
    st.GroupCount = 0;
    const QString namesPath = DataFile(m_ctx, GroupNamesFileName);
    if (QFile::exists(namesPath)) {
        for (const QString& name : ReadGroupNames(namesPath)) {
            ++st.GroupCount;
            m_list->addItem(name);
        }
        // An open group without a name record (names lost, or an older file) shows as the default entry.
        const int index = st.Config.GroupIndex;
        Select(index >= 0 && index < m_list->count() ? index : 0);
    }

    // Saved before the window can take a click, so no removal renumbers files under the save.
    SaveGroup(m_ctx);
    show();
}

bool GroupManagerWindow::GroupExists(const QString& name)
{
    for (int i = 0; i < m_list->count(); ++i) {
        const bool same = m_list->item(i)->text() == name;
        PauseMs(m_ctx, 10);
        if (same)
            return true;
    }
    return false;
}

void GroupManagerWindow::OnOk()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    if (m_list->count() >= m_ctx.state.MaxGroups) {
        m_ctx.prompts->Message(QStringLiteral("Maximum allowed groups reached, please remove unused groups"),
                               ProgramName, Prompts::Icon::Warning);
        return;
    }
    OpenSelected();
}

void GroupManagerWindow::OnDoubleClick()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    OpenSelected();
}

void GroupManagerWindow::OpenSelected()
{
    const int selected = SelectedIndex();
    if (selected < 0)
        return;
    WriteNames(10);
    m_ctx.state.Config.GroupIndex = static_cast<qint16>(selected);
    WriteConfig(m_ctx);
    LoadGroup(m_ctx);
    Leave();
}

void GroupManagerWindow::OnAdd()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    if (!m_nameWindow) {
        int number = m_ctx.state.GroupCount + 1;
        while (GroupExists(QStringLiteral("Group ") + QString::number(number)))
            ++number;
        m_nameWindow = new GroupNameWindow(QStringLiteral("Group ") + QString::number(number), this);
        connect(m_nameWindow->OkButton(), &QPushButton::clicked, this, &GroupManagerWindow::OnNameOk);
        m_nameWindow->move(PlaceAtPointer(m_ctx.state.CursorPos, m_nameWindow->size()));
    }
    m_nameWindow->show();
    m_nameWindow->raise();
    m_nameWindow->activateWindow();
}

void GroupManagerWindow::OnNameOk()
{
    if (m_working || !m_nameWindow)
        return;
    WorkGuard guard(m_working);
    const QString name = m_nameWindow->NameBox()->text();
    if (name.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (GroupExists(name)) {
        m_ctx.prompts->Message(QStringLiteral("Group Name Already Exists!"), ProgramName, Prompts::Icon::Critical);
        return;
    }
    AddGroup(name);
    m_nameWindow->close();
}

void GroupManagerWindow::AddGroup(const QString& name)
{
    m_list->addItem(name);
    Select(m_list->count() - 1);
    ++m_ctx.state.GroupCount;
    // Written at once, so that a program ended while the manager is open keeps the name.
    WriteNames(10);
}

void GroupManagerWindow::OnRemove()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    SharedState& st = m_ctx.state;
    const int k = SelectedIndex();
    if (k == 0) {
        m_ctx.prompts->Message(QStringLiteral("You cannot delete the Default Group"), ProgramName, Prompts::Icon::None);
        return;
    }
    if (m_list->count() == 0 || k < 0)
        return;
    const QString text = QStringLiteral("[") + m_list->item(k)->text() +
                         QStringLiteral("]\nRemove this group? This will also erase all\nitems contained in the group");
    if (m_ctx.prompts->Question(text, QStringLiteral("Confirm Remove Group")) != Prompts::Answer::Yes)
        return;

    RemoveGroupItems(m_ctx, k);
    delete m_list->takeItem(k);
    m_list->clearSelection();

    if (k == st.Config.GroupIndex) {
        st.Config.GroupIndex = 0;
        WriteConfig(m_ctx);
        LoadGroup(m_ctx);
        Select(0);
    } else if (k < st.Config.GroupIndex) {
        // The open group's item file moved down one number with its name; its number follows, or the
        // next save would write its rows over the following group's file.
        --st.Config.GroupIndex;
        WriteConfig(m_ctx);
    }
    // The item files are already renumbered; the names follow at once to stay in step with them.
    WriteNames(10);
}

void GroupManagerWindow::OnClose()
{
    if (m_working)
        return;
    WorkGuard guard(m_working);
    if (SelectedIndex() < 0)
        Select(0);
    WriteNames(1000);
    Leave();
}

void GroupManagerWindow::WriteNames(int pauseMs)
{
    QStringList names;
    for (int i = 1; i < m_list->count(); ++i)
        names.append(m_list->item(i)->text());
    WriteGroupNames(m_ctx, names, pauseMs);
}

void GroupManagerWindow::Leave()
{
    m_leaving = true;
    if (m_nameWindow)
        m_nameWindow->close();
    if (!m_ctx.state.Closing)
        m_ctx.state.DialogOpen = false;
    close();
}

void GroupManagerWindow::closeEvent(QCloseEvent* event)
{
    // Without a close box the window is left through its buttons; only the program's end closes it
    // otherwise, and then DialogOpen stays as the shutdown set it.
    if (!m_leaving && !m_ctx.state.Closing) {
        event->ignore();
        return;
    }
    m_leaving = true;
    if (m_nameWindow)
        m_nameWindow->close();
    event->accept();
}

int GroupManagerWindow::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

void GroupManagerWindow::Select(int index)
{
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
    m_name->setGeometry(PixelRect(120, 120, 3015, 285));
    m_name->setToolTip(QStringLiteral("Enter a group name, i.e, Bicycles, Music, Items i want etc"));
    m_name->setMaxLength(MaxGroupNameBytes);
    m_name->setValidator(new NameBytesValidator(m_name));
    m_name->selectAll();

    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(PixelRect(3240, 120, 495, 375));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(PixelRect(3840, 120, 735, 375));
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}
