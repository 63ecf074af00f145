// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Starts a program without waiting for it. The stored path is the program and the address its one
// argument; no shell ever sees either, so an address cannot add commands.
class Launcher
{
public:
    virtual ~Launcher() = default;
    virtual bool Start(const QString& program, const QString& argument);
};
