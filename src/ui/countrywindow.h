// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/fixeddialog.h"

class QPushButton;
class QRadioButton;
struct AppContext;

// frmCountry: asks at first run which national site to use. Shown without blocking; the group load waits
// for CountryDialogOpen to clear.
class CountryWindow : public FixedDialog
{
    Q_OBJECT

public:
    explicit CountryWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~CountryWindow() override;

    QRadioButton* Option1() const { return m_option1; }
    QRadioButton* Option2() const { return m_option2; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnOk();
    void Unload();

    AppContext& m_ctx;
    QRadioButton* m_option1;
    QRadioButton* m_option2;
    QPushButton* m_ok;
    bool m_unloaded = false;
};
