// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include "core/storage/groupmanager.h"
#include "ui/fixeddialog.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class GroupNameWindow;
struct AppContext;

// frmGroupMgr: lists the groups ("Default" first, then the names of the group-name file) and opens, adds
// or removes one through the core's group-manager steps. Construct it, then call Open(), which runs the
// opening steps and shows it without blocking. It is left through its buttons, a close from the window
// manager (as Close) or the program's end, and deletes itself when closed.
class GroupManagerWindow : public FixedDialog
{
    Q_OBJECT

public:
    explicit GroupManagerWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Marks the dialog open, places the window at the pointer, fills the list from the name file,
    // selects the open group, saves the open group and shows the window.
    void Open();

    // The new-name window while it is open.
    GroupNameWindow* NameWindow() const { return m_nameWindow; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnOk();
    void OnDoubleClick();
    void OnAdd();
    void OnRemove();
    void OnClose();
    void OnNameOk();

    void OpenSelected(OpenWay way);
    void Leave();
    // The list's chosen entry into m_groups, and m_groups onto the list.
    void TakeSelection();
    void ShowGroups();
    int SelectedIndex() const;
    void Select(int index);

    AppContext& m_ctx;
    GroupList m_groups;
    QListWidget* m_list;
    QPushButton* m_open;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_close;
    QPointer<GroupNameWindow> m_nameWindow;
    // Set while one of the window's own steps runs: its pauses let clicks through, and a second step
    // started inside the first would renumber or close under it.
    bool m_working = false;
    bool m_leaving = false;
};

// frmGroupMgrADD: asks for the name of a new group. The manager decides what OK does.
class GroupNameWindow : public FixedDialog
{
    Q_OBJECT

public:
    GroupNameWindow(const QString& suggestedName, QWidget* parent);

    QLineEdit* NameBox() const { return m_name; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLineEdit* m_name;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
