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
    // A null or hidden parent gives no owner.
    return parent && parent->isVisible() ? parent : nullptr;
}

} // namespace

Prompts::Answer WidgetPrompts::ShowQuestion(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, Owner(m_parent));
    // The box blocks until it is closed. Any result other than Yes counts as No, including the box
    // being closed without a button.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void WidgetPrompts::ShowInformation(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, Owner(m_parent));
    box.exec();
}

std::optional<QString> WidgetPrompts::ShowInput(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(Owner(m_parent), title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> WidgetPrompts::ShowOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(Owner(m_parent), title, folder, filter);
    // The file dialog returns an empty path when it is cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
