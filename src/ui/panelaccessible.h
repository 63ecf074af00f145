// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QString;

// Makes a status-bar panel read by a screen reader by its text, or while it is empty by its role, which is also
// its description. A change of the text is not announced by itself: the panels that change all the time (the
// activity, the clock) would be heard without end; the owner tells of the changes that matter.
void ReadPanelByItsText(QLabel* label, const QString& role);
