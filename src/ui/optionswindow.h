// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/storage/optionsrules.h"
#include "ui/fixeddialog.h"

class DesktopOptionsFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct AppContext;

// frmOptions: shows the options, configuration and sound records and the COUNTRY, TZONE and SCREEN values,
// and stores them on Save through the core's options rules. Non-modal and never pausing the update cycle;
// it closes through Save, Cancel, or the window manager (as Cancel), and deletes itself then. The window
// grows in steps: the small view, the larger one behind "More >>>", and the special panel that only a
// browser named "quietpanel.exe" opens.
class OptionsWindow : public FixedDialog
{
    Q_OBJECT

public:
    // Design sizes in twips. Like the heights, the width is the outer size of the designed window.
    static constexpr int DesignWidth = 8520;
    static constexpr int SmallHeight = 3050;
    static constexpr int LargeHeight = 5900;
    static constexpr int SpecialHeight = 7400;

    // Loads the window from the records and settings (Load), placed by the main window's corner. Filling
    // the time-zone list waits 25 times 10 ms while events run.
    OptionsWindow(AppContext& ctx, QWidget* parent);

    // Where copies in other windows are not seen, a short note beside "Active clipboard" (the whole notice as its
    // tip) takes the place of "(Recommended)"; empty puts "(Recommended)" back.
    void SetClipboardNotice(const QString& notice);

    // The present design height in twips (one of the three above).
    int DesignHeight() const { return m_designHeight; }
    // The height in pixels the window's client area has at a design height.
    static int ClientHeight(int designTwips);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Load();

    void Save();
    void Cancel();
    void More();
    void Browse();
    void Default();
    void EditSample();
    void TestSample();
    void About();

    void SetDesignHeight(int twips);
    // What the controls show, as the core's rules take it.
    OptionsForm ReadForm() const;
    void CloseWindow();

    AppContext& m_ctx;
    int m_designHeight = SmallHeight;
    bool m_closing = false;
    // What Load showed; Save passes boxes that still read so.
    OptionsForm m_loaded;

    QCheckBox* m_chkRemove;
    QCheckBox* m_chkClip;
    QLabel* m_lblRecommended;
    QCheckBox* m_chkUpdates;
    QComboBox* m_cboAlertTime;
    QLineEdit* m_txtSample;
    QPushButton* m_cmdEditSample;
    QPushButton* m_cmdTest;
    QCheckBox* m_chkUpdateActive;
    QComboBox* m_cboUpdateTime;
    QCheckBox* m_chkEbay;
    QRadioButton* m_colour[5];
    QRadioButton* m_optCty[2];
    QLineEdit* m_txtBPath;
    QPushButton* m_cmdDefault;
    QPushButton* m_cmdSelect;
    QGroupBox* m_frame5;
    QLineEdit* m_txtSnipeTime;
    QLineEdit* m_txtMaxSnipe;
    QLineEdit* m_txtAccuracy;
    QLineEdit* m_txtProgSpeed;
    QComboBox* m_cboTZone;
    QCheckBox* m_chkScrn;
    QPushButton* m_cmdAbout;
    QPushButton* m_cmdMore;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdExit;
    DesktopOptionsFrame* m_desktop;
};
