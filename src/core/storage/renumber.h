// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Removing group k deletes its item file and moves the item files of the later groups down one number, and the
// name file loses record k. A kill in the middle must leave either the old set or the new one, never a mix:
//  1. the new files are prepared beside the old ones as hard links "GrpData<i>.bin.next" (and the new name file as
//     "Talvon_grp.tvd.next"); nothing the program reads has changed yet;
//  2. the journal "Talvon_grp.tvd.renumber" is written whole (through a temporary file): from here on the
//     removal counts as done;
//  3. each prepared file is renamed over its target (an atomic replace), the files that have no successor are
//     deleted, then the journal.
// A start finds a journal and finishes step 3 (each step can be repeated), or finds prepared files without one
// and deletes them (the old set stands). The files move as far as the highest of lastGroup, MaxGroups + 1 and the
// files present: an older version let the groups grow past the limit.
void RenumberGroupFiles(AppContext& ctx, int k, int lastGroup = 0);
// Finishes or undoes a removal that a kill interrupted; called before the group's files are read.
void RecoverGroupRenumbering(AppContext& ctx);
