// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QQueue>
#include <QString>
#include <QVariant>

// Message boxes, the input box and the file-open dialog. Tests queue the next answers so that no modal
// box waits for a person; without a queued answer the box is shown (ShowX, overridden by the window layer).
class Prompts
{
public:
    enum class Answer { Ok, Yes, No, Cancel };
    // Warning is the exclamation mark, Critical the error sign.
    enum class Icon { None, Information, Question, Warning, Critical };

    virtual ~Prompts() = default;

    Answer Question(const QString& text, const QString& title);
    void Information(const QString& text, const QString& title);
    // A box with one OK button and the given icon.
    void Message(const QString& text, const QString& title, Icon icon);
    // The same box in a window that is not modal: it waits for nobody, and the program goes on watching while it
    // stands. Asks nothing, so it takes no queued answer; it is recorded with what was asked.
    void Notice(const QString& text, const QString& title, Icon icon);
    // The text entered, or no value when cancelled. With a place, the box's top-left corner goes there
    // (screen pixels).
    std::optional<QString> Input(const QString& prompt, const QString& title, const QString& defaultText,
                                 std::optional<QPoint> topLeft = std::nullopt);
    // The file chosen, or no value when cancelled.
    std::optional<QString> OpenFile(const QString& title, const QString& folder, const QString& filter);
    // The file to write, or no value when cancelled; the queued file names answer it too.
    std::optional<QString> SaveFile(const QString& title, const QString& folder, const QString& filter);

    void SetNextAnswer(Answer answer);
    void SetNextInput(std::optional<QString> text);
    void SetNextFile(std::optional<QString> path);

    // What was asked, most recent last: "title|text", and the icon each box showed.
    const QStringList& Asked() const { return m_asked; }
    const QList<Icon>& AskedIcons() const { return m_icons; }
    // The proposed answer of the last input box.
    const QString& LastInputDefault() const { return m_lastInputDefault; }

protected:
    virtual Answer ShowQuestion(const QString& text, const QString& title);
    virtual void ShowMessage(const QString& text, const QString& title, Icon icon);
    virtual void ShowNotice(const QString& text, const QString& title, Icon icon);
    virtual std::optional<QString> ShowInput(const QString& prompt, const QString& title, const QString& defaultText,
                                             std::optional<QPoint> topLeft);
    virtual std::optional<QString> ShowOpenFile(const QString& title, const QString& folder, const QString& filter);
    virtual std::optional<QString> ShowSaveFile(const QString& title, const QString& folder, const QString& filter);

private:
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<std::optional<QString>> m_files;
    QStringList m_asked;
    QList<Icon> m_icons;
    QString m_lastInputDefault;
};
