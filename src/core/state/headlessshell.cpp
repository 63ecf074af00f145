// SPDX-License-Identifier: GPL-3.0-or-later
#include "headlessshell.h"

void HeadlessShell::SetPanelText(int panel, const QString& text)
{
    // Panel numbers outside 1 to 5 are ignored, and reading one gives an empty text.
    if (panel >= 1 && panel <= 5)
        m_panels[panel - 1] = text;
}

QString HeadlessShell::PanelText(int panel) const
{
    return panel >= 1 && panel <= 5 ? m_panels[panel - 1] : QString();
}

void HeadlessShell::SetWindowPlacementTwips(int left, int top, int width, int height)
{
    // Kept as given, including the minimised placement.
    m_placement = QRect(left, top, width, height);
}
