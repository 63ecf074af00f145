// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class QCheckBox;
struct AppContext;

// The options window's "Desktop" frame: starting with the session (the autostart entry, as it is found on disk),
// starting minimised then, keeping the computer awake during alerts, and keeping the program in the tray when its
// window is closed. Stored on the options window's Save.
class DesktopOptionsFrame : public QGroupBox
{
    Q_OBJECT

public:
    DesktopOptionsFrame(AppContext& ctx, QWidget* parent);

    // Shows what is stored and whether the autostart entry is there.
    void Load();
    // Stores the boxes: writes or removes the autostart entry, and the three settings values.
    void Save();

private:
    AppContext& m_ctx;
    bool m_entryFound = false;
    QCheckBox* m_chkAutostart;
    QCheckBox* m_chkStartMinimised;
    QCheckBox* m_chkKeepAwake;
    QCheckBox* m_chkTray;
};
