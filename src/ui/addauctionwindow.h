// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/fixeddialog.h"

struct AppContext;
class QLineEdit;
class QPushButton;

// frmAddAuction: one auction number typed in. Not modal; the clipboard watcher rests while it is open and
// starts again when it closes either way.
class AddAuctionWindow : public FixedDialog
{
    Q_OBJECT

public:
    AddAuctionWindow(AppContext& ctx, QWidget* parent);

    QLineEdit* NumberBox() const { return m_number; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Ok();
    void Cancel();

    AppContext& m_ctx;
    QLineEdit* m_number;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_leaving = false;
};
