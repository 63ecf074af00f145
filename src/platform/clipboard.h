// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// The system clipboard as the program uses it: the text of the CLIPBOARD selection (not the mouse selection)
// and a signal when that selection changes. Tests put a fake in its place.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The selection's text; empty when it holds no text or cannot be read.
    virtual QString Text() const = 0;
    // Why copies made in other windows are not seen at the moment; empty while they are.
    virtual QString Notice() const { return QString(); }

signals:
    // The CLIPBOARD selection's content changed; changes of the mouse selection are not reported.
    void Changed();
    // Notice has changed.
    void NoticeChanged();
};

// The desktop's clipboard through Qt.
class SystemClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit SystemClipboard(QObject* parent = nullptr);

    QString Text() const override;
};
