// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/fixeddialog.h"

class QLabel;
class QPushButton;
struct AppContext;

// frmLogin, the About window: name, version, release date and the legal notice. While it is open the
// timed list work holds back (DialogOpen); however it closes, the hold ends, except at the program's end,
// whose shutdown keeps it.
class AboutWindow : public FixedDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(AppContext& ctx, QWidget* parent = nullptr);

    QPushButton* OkButton() const { return m_ok; }
    QLabel* VersionLabel() const { return m_version; }
    QLabel* ReleasedLabel() const { return m_released; }

    static QPixmap Banner(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnOk();

    AppContext& m_ctx;
    QLabel* m_version;
    QLabel* m_released;
    QPushButton* m_ok;
};
