// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts.h"

Prompts::Answer Prompts::Question(const QString& text, const QString& title)
{
    // Each box is recorded as "title|text" with its icon before any queued answer is looked at, so
    // Asked and AskedIcons list queued and shown boxes alike.
    m_asked.append(title + u'|' + text);
    m_icons.append(Icon::Question);
    // Queued answers are used first in, first out; only when none is waiting is the box shown.
    return m_answers.isEmpty() ? ShowQuestion(text, title) : m_answers.dequeue();
}

void Prompts::Information(const QString& text, const QString& title)
{
    Message(text, title, Icon::Information);
}

void Prompts::Message(const QString& text, const QString& title, Icon icon)
{
    m_asked.append(title + u'|' + text);
    m_icons.append(icon);
    // A message takes one queued answer even though its OK box returns nothing, so an answer
    // queued for a later question must come after one for each message in between.
    if (!m_answers.isEmpty()) {
        m_answers.dequeue();
        return;
    }
    ShowMessage(text, title, icon);
}

void Prompts::Notice(const QString& text, const QString& title, Icon icon)
{
    m_asked.append(title + u'|' + text);
    m_icons.append(icon);
    // No queued answer is taken here, so answers queued for the boxes that follow stay in line.
    ShowNotice(text, title, icon);
}

std::optional<QString> Prompts::Input(const QString& prompt, const QString& title, const QString& defaultText,
                                      std::optional<QPoint> topLeft)
{
    m_asked.append(title + u'|' + prompt);
    m_icons.append(Icon::None);
    // The proposed text is kept even when a queued input answers the box, so tests can check it.
    m_lastInputDefault = defaultText;
    return m_inputs.isEmpty() ? ShowInput(prompt, title, defaultText, topLeft) : m_inputs.dequeue();
}

std::optional<QString> Prompts::OpenFile(const QString& title, const QString& folder, const QString& filter)
{
    m_asked.append(title + u'|' + folder);
    m_icons.append(Icon::None);
    return m_files.isEmpty() ? ShowOpenFile(title, folder, filter) : m_files.dequeue();
}

std::optional<QString> Prompts::SaveFile(const QString& title, const QString& folder, const QString& filter)
{
    m_asked.append(title + u'|' + folder);
    m_icons.append(Icon::None);
    // Open and save dialogs draw from the same queue of file names, in the order in which they are
    // asked.
    return m_files.isEmpty() ? ShowSaveFile(title, folder, filter) : m_files.dequeue();
}

void Prompts::SetNextAnswer(Answer answer)
{
    m_answers.enqueue(answer);
}

void Prompts::SetNextInput(std::optional<QString> text)
{
    m_inputs.enqueue(std::move(text));
}

void Prompts::SetNextFile(std::optional<QString> path)
{
    m_files.enqueue(std::move(path));
}

// Without a window layer nothing can be shown: the safe answers.
Prompts::Answer Prompts::ShowQuestion(const QString&, const QString&)
{
    // When no window layer overrides these, a question answers No and the input and file boxes
    // give no value, as if the user had cancelled.
    return Answer::No;
}

void Prompts::ShowMessage(const QString&, const QString&, Icon) {}

void Prompts::ShowNotice(const QString&, const QString&, Icon) {}

std::optional<QString> Prompts::ShowInput(const QString&, const QString&, const QString&, std::optional<QPoint>)
{
    return std::nullopt;
}

std::optional<QString> Prompts::ShowOpenFile(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<QString> Prompts::ShowSaveFile(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}
