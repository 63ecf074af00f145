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

} // namespace

Prompts::Answer WidgetPrompts::ShowQuestion(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, Owner(m_parent));
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void WidgetPrompts::ShowMessage(const QString& text, const QString& title, Icon icon)
{
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Information:
        shown = QMessageBox::Information;
        break;
    case Icon::Question:
        shown = QMessageBox::Question;
        break;
    case Icon::Warning:
        shown = QMessageBox::Warning;
        break;
    case Icon::Critical:
        shown = QMessageBox::Critical;
        break;
    }
    QMessageBox box(shown, title, text, QMessageBox::Ok, Owner(m_parent));
    box.exec();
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
