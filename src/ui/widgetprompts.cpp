// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetprompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

namespace {

// Before the main window is shown (the first-run question) a box is centred on the screen instead.
QWidget* Owner(QWidget* parent)
{
    return parent && parent->isVisible() ? parent : nullptr;
}

QMessageBox::Icon BoxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::None:
        break;
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

WidgetPrompts::~WidgetPrompts()
{
    for (const QPointer<QMessageBox>& box : std::as_const(m_notices))
        delete box.data();
}

Prompts::Answer WidgetPrompts::ShowQuestion(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, Owner(m_parent));
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void WidgetPrompts::ShowMessage(const QString& text, const QString& title, Icon icon)
{
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Ok, Owner(m_parent));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void WidgetPrompts::ShowNotice(const QString& text, const QString& title, Icon icon)
{
    m_notices.removeAll(nullptr);
    // The same notice again (a fault that comes back while nobody is there) raises the one standing.
    for (const QPointer<QMessageBox>& standing : std::as_const(m_notices)) {
        if (standing->windowTitle() == title && standing->text() == text) {
            standing->raise();
            return;
        }
    }
    auto* box = new QMessageBox(BoxIcon(icon), title, text, QMessageBox::Ok, Owner(m_parent));
    // Texts carry titles and file names: never read as markup.
    box->setTextFormat(Qt::PlainText);
    // A message box is modal by default; this one must leave the main window, its tick and its events alone.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_notices.append(box);
    box->show();
    // It takes the keyboard as a message box does: Return or Escape puts it away.
    box->activateWindow();
}

std::optional<QString> WidgetPrompts::ShowInput(const QString& prompt, const QString& title, const QString& defaultText,
                                                std::optional<QPoint> topLeft)
{
    QInputDialog box(Owner(m_parent));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    if (topLeft)
        box.move(*topLeft);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<QString> WidgetPrompts::ShowOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(Owner(m_parent), title, folder, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> WidgetPrompts::ShowSaveFile(const QString& title, const QString& folder, const QString& filter)
{
    const QString path = QFileDialog::getSaveFileName(Owner(m_parent), title, folder, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
