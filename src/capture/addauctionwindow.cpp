// SPDX-License-Identifier: GPL-3.0-or-later
#include "addauctionwindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/context.h"
#include "app/shell.h"
#include "capture/capture.h"
#include "platform/placement.h"
#include "platform/twips.h"

// The widgets are children of the dialog, and WA_DeleteOnClose deletes the dialog itself once it
// closes, so no one else frees the window.
AddAuctionWindow::AddAuctionWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent)
    , m_ctx(ctx)
    , m_number(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmAddAuction"));
    setWindowTitle(QStringLiteral("Enter eBay Auction Number"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    QFont bold = font();
    bold.setPointSizeF(8.25);
    // The buttons' font is copied before bold is set, so they keep the 8.25 point size without the
    // bold.
    QFont buttons = bold;
    bold.setBold(true);
    setFont(bold);

    QFont large = font();
    large.setPointSize(12);
    m_number->setObjectName(QStringLiteral("txtAuctionNo"));
    m_number->setFont(large);
    m_number->setGeometry(PixelRect(60, 60, 1860, 495));

    m_ok->setObjectName(QStringLiteral("CmdOK"));
    m_ok->setFont(buttons);
    // OK is the default button, so Enter in the number field runs Ok.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setGeometry(PixelRect(1980, 60, 555, 495));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setFont(buttons);
    m_cancel->setAutoDefault(false);
    m_cancel->setGeometry(PixelRect(2580, 60, 570, 495));
    connect(m_ok, &QPushButton::clicked, this, &AddAuctionWindow::Ok);
    connect(m_cancel, &QPushButton::clicked, this, &AddAuctionWindow::Cancel);

    const QSize size(Pixels(3210), Pixels(615));
    setFixedSize(size);

    // Load: placed by the pointer, and no capture while a number is being typed.
    ctx.state.CursorPos = ctx.shell->CursorPosition();
    move(PlaceAtPointer(ctx.state.CursorPos, size));
    ctx.shell->EndClipboardViewer();
    m_number->setFocus();
}

void AddAuctionWindow::Ok()
{
    // On a rejected number AddTypedNumber has already shown its message, and the window stays open
    // so the number can be corrected.
    if (!AddTypedNumber(m_ctx, m_number->text()))
        return;
    // AddTypedNumber has already restarted the watcher, and the flag keeps closeEvent from
    // starting it a second time.
    m_leaving = true;
    close();
}

void AddAuctionWindow::Cancel()
{
    // Cancel restarts the watcher that the constructor ended, then sets the flag for the same
    // reason as Ok.
    m_ctx.shell->StartClipboardViewer();
    m_leaving = true;
    close();
}

void AddAuctionWindow::closeEvent(QCloseEvent* event)
{
    // A close from outside (the window manager, the program's end) counts as Cancel, so the watcher never
    // stays ended.
    if (!m_leaving) {
        m_leaving = true;
        m_ctx.shell->StartClipboardViewer();
    }
    FixedDialog::closeEvent(event);
}
