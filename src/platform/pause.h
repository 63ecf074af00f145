// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class Clock;

// Waits ms milliseconds by the clock's tick counter while handling the events that arrive meanwhile.
// Timer ticks, clipboard notices and clicks run inside the wait; 0 returns at once and handles nothing.
void Pause(const Clock& clock, qint32 ms);
// Handles the events that are waiting now and returns without sleeping: for loops that only need the window
// to stay alive between steps, where a timed pause would make the loop grow with the length of the list.
void RunPendingEvents();
