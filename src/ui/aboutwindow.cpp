// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutwindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/state/context.h"
#include "core/state/services.h"
#include "platform/twips.h"

// The version text is built from the build's version macros. The version and date labels are made
// without a parent and are parented when they are added to the Info layout.
AboutWindow::AboutWindow(AppContext& ctx, QWidget* parent)
    : FixedDialog(parent, Qt::Tool)
    , m_ctx(ctx)
    , m_version(new QLabel(QStringLiteral("Talvon v%1.%2.%3")
                               .arg(TALVON_VERSION_MAJOR)
                               .arg(TALVON_VERSION_MINOR)
                               .arg(TALVON_VERSION_PATCH)))
    , m_released(new QLabel(QStringLiteral("Released: ") + QStringLiteral(TALVON_RELEASE_DATE)))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Talvon"));
    setAttribute(Qt::WA_DeleteOnClose);
    // 5370 by 4785 twips is 358 by 319 pixels at 15 twips to a pixel.
    setFixedSize(Pixels(5370), Pixels(4785));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    // PixelRect(240, 75, 4935, 1455) gives 16, 5, 329 and 97 pixels. The geometry must be set
    // before Banner is called, because the banner is drawn at picture->size().
    picture->setGeometry(PixelRect(240, 75, 4935, 1455));
    picture->setPixmap(Banner(picture->size()));

    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    info->setObjectName(QStringLiteral("Frame2"));
    info->setGeometry(PixelRect(2880, 1560, 2415, 1215));
    auto* infoLayout = new QVBoxLayout(info);
    m_version->setObjectName(QStringLiteral("Label1"));
    m_version->setAlignment(Qt::AlignCenter);
    QFont versionFont(QStringLiteral("Arial"), 12, QFont::Bold);
    m_version->setFont(versionFont);
    m_version->setStyleSheet(QStringLiteral("color: red;"));
    m_released->setObjectName(QStringLiteral("Label4"));
    m_released->setAlignment(Qt::AlignCenter);
    m_released->setWordWrap(true);
    infoLayout->setContentsMargins(4, 4, 4, 4);
    infoLayout->addWidget(m_version);
    infoLayout->addWidget(m_released);

    auto* legal = new QGroupBox(QStringLiteral("Legal"), this);
    legal->setObjectName(QStringLiteral("Frame1"));
    legal->setGeometry(PixelRect(45, 1560, 2775, 3135));
    auto* legalLayout = new QVBoxLayout(legal);
    auto* notice = new QLabel(
        QStringLiteral("Warning: this computer program is protected by copyright law. Unauthorised reproduction or "
                       "distribution of this program, or of any part of it, may result in severe civil and criminal "
                       "penalties, and will be prosecuted to the maximum extent possible under the law."));
    notice->setObjectName(QStringLiteral("Label8"));
    notice->setWordWrap(true);
    QFont small = notice->font();
    // The notice is two points smaller than the default font but never below 6 points: a 9-point
    // default gives 7, and a 7-point default gives 6 rather than 5.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 2));
    notice->setFont(small);
    notice->setStyleSheet(QStringLiteral("color: #404040;"));
    legalLayout->addWidget(notice);
    legalLayout->addStretch();

    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(PixelRect(3600, 3840, 1140, 735));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &AboutWindow::OnOk);

    // The window is centred on the primary screen's available area. With no screen it stays where
    // Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The hold starts only once the window is fully built. OnOk or closeEvent clears it.
    m_ctx.state.DialogOpen = true;
}

// The gradient runs diagonally from the top-left corner to the bottom-right. The gold line sits at
// three-quarters of the height and spans from one-eighth to seven-eighths of the width. The name
// is centred above the bottom sixth, and the tag is centred in the bottom quarter. At 329 by 97
// pixels the line runs from x 41 to 287 at y 72, and the name's area is 81 pixels high.
QPixmap AboutWindow::Banner(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    gradient.setColorAt(1, QColor(0x4A, 0x90, 0xC8));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QPen(QColor(0xFF, 0xD7, 0x4A), 3));
    // A stylised gavel stroke under the name.
    painter.drawLine(size.width() / 8, size.height() * 3 / 4, size.width() * 7 / 8, size.height() * 3 / 4);
    QFont font(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect().adjusted(0, 0, 0, -size.height() / 6), Qt::AlignCenter, QStringLiteral("Talvon"));
    QFont tag(QStringLiteral("DejaVu Sans"), 8);
    painter.setFont(tag);
    painter.drawText(pixmap.rect().adjusted(0, size.height() * 3 / 4, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Auction monitor"));
    return pixmap;
}

void AboutWindow::closeEvent(QCloseEvent* event)
{
    // OK, the window manager or the program: a window that is gone holds nothing back.
    if (!m_ctx.state.Closing)
        m_ctx.state.DialogOpen = false;
    // The base class still handles the event, so the close is not refused here.
    FixedDialog::closeEvent(event);
}

void AboutWindow::OnOk()
{
    // The hold is cleared even during shutdown, because OK is the user's own answer. closeEvent,
    // by contrast, keeps the hold while Closing is set.
    m_ctx.state.DialogOpen = false;
    // With WA_DeleteOnClose the deletion is deferred, so m_ctx can still be used below within this
    // call.
    close();
    // The parent window is shown again after the About window closes.
    if (QWidget* main = parentWidget())
        main->show();
    SetCaption(m_ctx, QStringLiteral("Default Group"));
}
