// SPDX-License-Identifier: GPL-3.0-or-later
#include "addauctionwindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/state/context.h"
#include "core/state/shell.h"
#include "core/commands/capture.h"
#include "platform/placement.h"
#include "platform/twips.h"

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
    QFont buttons = bold;
    bold.setBold(true);
    // Set outright: a weight left unset would be taken from the bold window font.
    buttons.setBold(false);
    setFont(bold);

    QFont large = font();
    large.setPointSize(12);
    m_number->setObjectName(QStringLiteral("txtAuctionNo"));
    m_number->setAccessibleName(QStringLiteral("Auction number"));
    m_number->setFont(large);
    m_ok->setObjectName(QStringLiteral("CmdOK"));
    m_ok->setFont(buttons);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setFont(buttons);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &AddAuctionWindow::Ok);
    connect(m_cancel, &QPushButton::clicked, this, &AddAuctionWindow::Cancel);

    // The design's places, widened where this desktop's fonts need more room than the design's did: twelve
    // digits in the box (with its frame and the text's own margins) and each caption on its button.
    const int margin = Pixels(60);
    const int height = Pixels(495);
    const int boxWidth =
        qMax(Pixels(1860), QFontMetrics(large).horizontalAdvance(QStringLiteral("000000000000")) + 4 * margin);
    const QFontMetrics buttonMetrics(buttons);
    const auto buttonWidth = [&buttonMetrics, margin](int twips, const QString& caption) {
        return qMax(Pixels(twips), buttonMetrics.horizontalAdvance(caption) + 3 * margin);
    };
    const int okWidth = buttonWidth(555, m_ok->text());
    const int cancelWidth = buttonWidth(570, m_cancel->text());
    m_number->setGeometry(margin, margin, boxWidth, height);
    m_ok->setGeometry(2 * margin + boxWidth, margin, okWidth, height);
    m_cancel->setGeometry(3 * margin + boxWidth + okWidth, margin, cancelWidth, height);

    const QSize size(qMax(Pixels(3210), 4 * margin + boxWidth + okWidth + cancelWidth), Pixels(615));
    setFixedSize(size);

    // Load: placed by the pointer, and no capture while a number is being typed.
    ctx.state.CursorPos = ctx.shell->CursorPosition();
    move(PlaceAtPointer(ctx.state.CursorPos, size));
    ctx.shell->EndClipboardViewer();
    m_number->setFocus();
}

void AddAuctionWindow::Ok()
{
    if (!AddTypedNumber(m_ctx, m_number->text()))
        return;
    m_leaving = true;
    close();
}

void AddAuctionWindow::Cancel()
{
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
