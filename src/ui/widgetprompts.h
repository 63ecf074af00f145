// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>

#include "platform/prompts.h"

class QMessageBox;
class QWidget;

// Prompts shown as Qt message boxes, input box and file dialog.
class WidgetPrompts : public Prompts
{
public:
    explicit WidgetPrompts(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    // Closes the notices still standing.
    ~WidgetPrompts() override;

protected:
    Answer ShowQuestion(const QString& text, const QString& title) override;
    void ShowMessage(const QString& text, const QString& title, Icon icon) override;
    void ShowNotice(const QString& text, const QString& title, Icon icon) override;
    std::optional<QString> ShowInput(const QString& prompt, const QString& title, const QString& defaultText,
                                     std::optional<QPoint> topLeft) override;
    std::optional<QString> ShowOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    std::optional<QString> ShowSaveFile(const QString& title, const QString& folder, const QString& filter) override;

private:
    QWidget* m_parent;
    // The notices standing; some have no parent to go with (shown before the main window was).
    QList<QPointer<QMessageBox>> m_notices;
};
