// SPDX-License-Identifier: GPL-3.0-or-later
#include "countrywindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/state/context.h"
#include "platform/settingsstore.h"
#include "platform/twips.h"
#include "core/storage/settings.h"

CountryWindow::CountryWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent)
    , m_ctx(ctx)
    , m_option1(new QRadioButton(QStringLiteral("US (ebay.com)"), this))
    , m_option2(new QRadioButton(QStringLiteral("UK (ebay.co.uk)"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmCountry"));
    setWindowTitle(QStringLiteral("Select your country"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // 4065 by 1290 twips is 271 by 86 pixels.
    setFixedSize(Pixels(4065), Pixels(1290));
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_option2->move(Pixels(120), Pixels(240));
    // Both radio buttons share a parent, so they exclude each other. With Option2 checked at the
    // start, one of the two is always checked when OK is pressed.
    m_option2->setChecked(true);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->move(Pixels(2160), Pixels(240));
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line is 3 pixels high, centred on y 48 (720 twips), and 256 pixels wide, starting 8
    // pixels from the left.
    line->setGeometry(Pixels(120), Pixels(720) - 1, Pixels(3960 - 120), 3);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    // A button at its design place must still fit inside the window with this toolkit's margins.
    m_ok->setGeometry(Pixels(3360) - 8, Pixels(840) - 4, 52, 26);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CountryWindow::OnOk);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Only Unload clears this flag.
    m_ctx.state.CountryDialogOpen = true;
}

CountryWindow::~CountryWindow()
{
    // The flag is also cleared when the window is destroyed without a close event, for example
    // with its parent. m_unloaded keeps that from happening twice.
    Unload();
}

void CountryWindow::OnOk()
{
    if (m_option1->isChecked())
        m_ctx.settings->Write(AppTavo, SectionOptions, QStringLiteral("Country"), QStringLiteral("US"));
    else if (m_option2->isChecked())
        m_ctx.settings->Write(AppTavo, SectionOptions, QStringLiteral("Country"), QStringLiteral("UK"));
    // Closing runs Unload through closeEvent. The flag therefore clears only after the country is
    // written, so the group load that waits for it reads the answer.
    close();
}

void CountryWindow::closeEvent(QCloseEvent* event)
{
    Unload();
    // Every close is accepted, from any source.
    event->accept();
}

// The window has no close box; Escape must not leave the first run without an answer either.

void CountryWindow::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_ctx.state.CountryDialogOpen = false;
}
