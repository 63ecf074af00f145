// SPDX-License-Identifier: GPL-3.0-or-later
// talvon-profile: writes Talvon's settings and data files through the program's own code, for the demo and
// for anyone who wants a ready profile. The settings store is that of this environment (XDG_CONFIG_HOME).
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "seeddemo.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvon-profile"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a Talvon profile through the program's own writers.\n"
        "--seed-demo DATA-FOLDER --site URL [--ticked NUMBER] [NUMBER...]: the settings as a first broadband run "
        "on the US site leaves them, every site address on URL, and the default group holding the numbers, "
        "each awaiting its first update."));
    parser.addHelpOption();
    const QCommandLineOption seedDemo(QStringLiteral("seed-demo"), QStringLiteral("The data folder to seed."),
                                      QStringLiteral("DATA-FOLDER"));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("The local auction site's address."),
                                  QStringLiteral("URL"));
    const QCommandLineOption ticked(QStringLiteral("ticked"), QStringLiteral("The auction ticked for an alert."),
                                    QStringLiteral("NUMBER"));
    parser.addOptions({seedDemo, site, ticked});
    parser.addPositionalArgument(QStringLiteral("NUMBER"), QStringLiteral("Auction numbers of the default group."),
                                 QStringLiteral("[NUMBER...]"));
    parser.process(app);

    if (!parser.isSet(seedDemo) || !parser.isSet(site)) {
        std::fputs("talvon-profile: --seed-demo DATA-FOLDER and --site URL are needed (see --help)\n", stderr);
        return 2;
    }
    DemoProfile profile;
    profile.dataPath = parser.value(seedDemo);
    profile.siteBase = parser.value(site);
    bool ok = true;
    if (parser.isSet(ticked))
        profile.ticked = parser.value(ticked).toLongLong(&ok);
    // Every number is appended, but any failure stops the run. For example, "abc" gives 0 with
    // valid false, and "-5" parses but fails the check above 0.
    for (const QString& number : parser.positionalArguments()) {
        bool valid = false;
        profile.numbers.append(number.toLongLong(&valid));
        // ok stays false once any step fails. It starts true, so leaving out --ticked passes.
        ok = ok && valid && profile.numbers.last() > 0;
    }
    if (!ok) {
        std::fputs("talvon-profile: auction numbers are whole numbers above 0\n", stderr);
        return 2;
    }
    // A ticked auction that is not listed joins the group at the front. With --ticked 42 7, the
    // rows are 42 then 7. A ticked auction that is already listed keeps its place.
    if (profile.ticked != 0 && !profile.numbers.contains(profile.ticked))
        profile.numbers.prepend(profile.ticked);

    QString error;
    // error is read only when SeedDemoProfile returns false. A write failure exits with 1, while
    // bad arguments exit with 2.
    if (!SeedDemoProfile(profile, &error)) {
        std::fprintf(stderr, "talvon-profile: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
