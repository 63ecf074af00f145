// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include "ui/countrywindow.h"
#include "core/storage/settings.h"

// The broadband answer is queued before the question is asked. The country window comes later, so
// a timer owned by the main window checks the top-level widgets every 5 ms for a visible
// CountryWindow.
void Harness::AnswerFirstRun(Prompts::Answer broadband, bool chooseUs)
{
    prompts.SetNextAnswer(broadband);
    auto* poll = new QTimer(window.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, window.get(), [poll, chooseUs] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* country = qobject_cast<CountryWindow*>(widget); country && country->isVisible()) {
                // Without chooseUs, OK is clicked on whatever the window already has selected.
                if (chooseUs)
                    country->Option1()->setChecked(true);
                country->OkButton()->click();
                // After the first click the timer removes itself, so a later CountryWindow gets no
                // answer. It uses deleteLater because it is still inside its own timeout.
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start();
}

void Harness::SeedSettings(qint16 updateMinutes, bool updateActive, bool syncTime)
{
    AppContext& c = ctx();
    c.state.DataPath = profile.DataPath();
    ApplyBroadbandDefaults(c);
    // Only these three fields differ from the broadband defaults; every other field keeps its
    // default when packed.
    c.state.Options.UpdateMinutes = updateMinutes;
    c.state.Config.UpdateActive = updateActive;
    c.state.Config.SyncTime = syncTime;
    TestProfile::WriteFile(Data(OptionsFileName), PackOptions(c.state.Options));
    TestProfile::WriteFile(Data(ConfigFileName), PackConfig(c.state.Config));
    TestProfile::WriteFile(Data(SoundFileName), PackSound(c.state.AlertSound));
    TestProfile::WriteFile(Data(RunMarkerFileName), QByteArrayLiteral("\" 174\"\r\n"));
    settings.Write(AppKestrin, SectionDefinitions, QStringLiteral("FileVer"), QStringLiteral("173"));
}
