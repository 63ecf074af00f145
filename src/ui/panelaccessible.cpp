// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

const char* const PanelProperty = "talvonReadByItsText";

// The panel's name is read from its text when asked for. Its accessible name holds the role, set once, so that
// the label itself has no reason to tell of a new text.
class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const auto* label = static_cast<const QLabel*>(widget());
        return label->text().isEmpty() ? label->accessibleName() : label->text();
    }
};

QAccessibleInterface* PanelFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLabel") && object && object->property(PanelProperty).toBool())
        return new PanelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

void ReadPanelByItsText(QLabel* label, const QString& role)
{
    static const bool installed = [] {
        QAccessible::installFactory(PanelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(PanelProperty, true);
    label->setAccessibleName(role);
    label->setAccessibleDescription(role);
}
