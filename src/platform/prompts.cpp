// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts.h"

Prompts::Answer Prompts::Question(const QString& text, const QString& title)
{
    m_asked.append(title + u'|' + text);
    return m_answers.isEmpty() ? ShowQuestion(text, title) : m_answers.dequeue();
}

void Prompts::Information(const QString& text, const QString& title)
{
    m_asked.append(title + u'|' + text);
    if (!m_answers.isEmpty()) {
        m_answers.dequeue();
        return;
    }
    ShowInformation(text, title);
}

std::optional<QString> Prompts::Input(const QString& prompt, const QString& title, const QString& defaultText)
{
    m_asked.append(title + u'|' + prompt);
    return m_inputs.isEmpty() ? ShowInput(prompt, title, defaultText) : m_inputs.dequeue();
}

std::optional<QString> Prompts::OpenFile(const QString& title, const QString& folder, const QString& filter)
{
    m_asked.append(title + u'|' + folder);
    return m_files.isEmpty() ? ShowOpenFile(title, folder, filter) : m_files.dequeue();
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
    return Answer::No;
}

void Prompts::ShowInformation(const QString&, const QString&) {}

std::optional<QString> Prompts::ShowInput(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<QString> Prompts::ShowOpenFile(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}
