// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <memory>

#include "ui/mainwindow.h"
#include "fakes.h"
#include "localsite.h"
#include "platform/clock.h"
#include "platform/fetcher.h"
#include "platform/prompts.h"
#include "platform/settingsstore.h"
#include "testprofile.h"

// A main window on a throw-away profile with a settable clock, preset prompts and recording sound and
// launcher. The process is never ended; the shutdown is observed instead.
struct Harness
{
    TestProfile profile;
    ManualClock clock;
    SettingsStore settings;
    Prompts prompts;
    RecordingSound sound;
    RecordingLauncher launcher;
    RecordingInhibitor inhibitor;
    PageFetcher fetcher;
    std::unique_ptr<MainWindow> window;
    int endProcessCalls = 0;

    Harness()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CloseHosts(settings);
        MakeWindow();
    }

    void MakeWindow()
    {
        Services services;
        services.clock = &clock;
        services.settings = &settings;
        services.prompts = &prompts;
        services.sound = &sound;
        services.launcher = &launcher;
        services.fetcher = &fetcher;
        window = std::make_unique<MainWindow>(services, profile.RuntimeDir() + QStringLiteral("/talvon.lock"));
        window->SetEndProcess([this] { ++endProcessCalls; });
        window->SetSleepInhibitor(&inhibitor);
    }

    AppContext& ctx() { return window->Context(); }
    QString Data(const QString& name) const { return profile.DataPath() + name; }

    // Answers the first-run questions: the connection question and the country window.
    void AnswerFirstRun(Prompts::Answer broadband, bool chooseUs);

    // Settings files as an earlier run left them, so that no first-run question is asked.
    void SeedSettings(qint16 updateMinutes = 5, bool updateActive = true, bool syncTime = false);
};
