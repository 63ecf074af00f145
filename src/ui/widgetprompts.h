// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompts.h"

class QWidget;

// Prompts shown as Qt message boxes, input box and file dialog.
class WidgetPrompts : public Prompts
{
public:
    explicit WidgetPrompts(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }

protected:
    Answer ShowQuestion(const QString& text, const QString& title) override;
    void ShowMessage(const QString& text, const QString& title, Icon icon) override;
    std::optional<QString> ShowInput(const QString& prompt, const QString& title, const QString& defaultText,
                                     std::optional<QPoint> topLeft) override;
    std::optional<QString> ShowOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    std::optional<QString> ShowSaveFile(const QString& title, const QString& folder, const QString& filter) override;

private:
    QWidget* m_parent;
};
