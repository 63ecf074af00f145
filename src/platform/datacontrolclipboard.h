// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "clipboard.h"

// The clipboard of a Wayland compositor that offers a data-control protocol (ext_data_control_manager_v1, else
// zwlr_data_control_manager_v1): unlike a window's own connection, it is told of every new selection whoever has
// the focus. It keeps its own connection, so it works whichever platform plugin the windows use. Each new selection
// is read as text through a pipe, watched by the event loop; Changed is raised once the text is in.
// It watches the user's seat, or another while that one is gone, and the user's again when it returns; when the
// compositor ends it waits for a compositor's socket to be there again and connects anew. Notice says, meanwhile,
// that copies are not seen.
class DataControlClipboard : public Clipboard
{
    Q_OBJECT

public:
    // A longer copied text is refused: nobody copies an item number in a megabyte.
    static constexpr qsizetype MaxTextBytes = 1024 * 1024;
    // A sender that has not finished by then is dropped, so that the next copy is read.
    static constexpr int ReadDeadlineMs = 1000;
    // How often a lost compositor is looked for again, besides when its folder changes.
    static constexpr int RetryMs = 2000;

    // Connects to the compositor named by WAYLAND_DISPLAY; null when there is none or it offers no data-control.
    // Needs the application object (its event loop watches the connection).
    static std::unique_ptr<DataControlClipboard> Connect(QObject* parent = nullptr);
    // Whether the compositor named by WAYLAND_DISPLAY offers data-control; usable before the application object.
    static bool Offered();

    ~DataControlClipboard() override;

    QString Text() const override;
    QString Notice() const override;
    // The data-control interface in use.
    QString Protocol() const;
    // False while the compositor is gone (logged once each time); no copy is seen until it is back.
    bool Connected() const;
    // True while a seat's clipboard is watched.
    bool Watching() const;

private:
    struct Private;
    explicit DataControlClipboard(std::unique_ptr<Private> d, QObject* parent);
    std::unique_ptr<Private> d;
};
