// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQueue>
#include <QString>
#include <QVariant>

// Message boxes, the input box and the file-open dialog. Tests queue the next answers so that no modal
// box waits for a person; without a queued answer the box is shown (ShowX, overridden by the window layer).
class Prompts
{
public:
    enum class Answer { Ok, Yes, No, Cancel };
    enum class Icon { Information, Question, Warning, Critical };

    virtual ~Prompts() = default;

    Answer Question(const QString& text, const QString& title);
    void Information(const QString& text, const QString& title);
    // The text entered, or no value when cancelled.
    std::optional<QString> Input(const QString& prompt, const QString& title, const QString& defaultText);
    // The file chosen, or no value when cancelled.
    std::optional<QString> OpenFile(const QString& title, const QString& folder, const QString& filter);

    void SetNextAnswer(Answer answer);
    void SetNextInput(std::optional<QString> text);
    void SetNextFile(std::optional<QString> path);

    // What was asked, most recent last: "title|text".
    const QStringList& Asked() const { return m_asked; }

protected:
    virtual Answer ShowQuestion(const QString& text, const QString& title);
    virtual void ShowInformation(const QString& text, const QString& title);
    virtual std::optional<QString> ShowInput(const QString& prompt, const QString& title, const QString& defaultText);
    virtual std::optional<QString> ShowOpenFile(const QString& title, const QString& folder, const QString& filter);

private:
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<std::optional<QString>> m_files;
    QStringList m_asked;
};
