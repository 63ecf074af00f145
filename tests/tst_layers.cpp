// SPDX-License-Identifier: GPL-3.0-or-later
// The folders are the layers: this test reads every source file's includes and holds them to the rules,
// so a widget or a window cannot creep into the core, and no two core folders lean on each other.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Include
{
    QString file;  // path below src/
    QString target; // what the include names
    bool quoted = false;
};

QList<Include> ReadIncludes(const QString& root)
{
    static const QRegularExpression line(uR"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"_s,
                                         QRegularExpression::MultilineOption);
    QList<Include> result;
    QDirIterator it(root, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString relative = QDir(root).relativeFilePath(path);
        auto matches = line.globalMatch(text);
        while (matches.hasNext()) {
            const auto m = matches.next();
            result.append({relative, m.captured(2), m.captured(1) == u"\""_s});
        }
    }
    return result;
}

// "platform", "core/<subsystem>", "ui", or "main" for a path below src/.
QString LayerOf(const QString& path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() == 1)
        return u"main"_s;
    if (parts[0] == u"core"_s && parts.size() > 2)
        return u"core/"_s + parts[1];
    return parts[0];
}

// The folder a quoted include points at, resolved as the build resolves it (from src/, or beside the file).
QString TargetLayer(const Include& inc)
{
    if (inc.target.contains(u'/'))
        return LayerOf(inc.target);
    return LayerOf(inc.file);
}

bool IsWidgetHeader(const QString& target)
{
    static const QRegularExpression widgets(
        uR"(^(QtWidgets/|QtMultimedia|QtMultimediaWidgets/|Q(Widget|Dialog|MainWindow|Application|MessageBox|)"
        uR"(PushButton|Label|LineEdit|TreeView|Menu|Action|StatusBar|Layout|BoxLayout|GridLayout|FileDialog|)"
        uR"(InputDialog|ListWidget|CheckBox|ComboBox|SpinBox|Frame|GroupBox|SoundEffect|MediaDevices|AudioOutput)"
        uR"(|AbstractButton|HeaderView|Style|ToolTip|SystemTrayIcon)$))"_s);
    return widgets.match(target).hasMatch();
}

QString SourceRoot()
{
    return QStringLiteral(TALVON_SOURCE_DIR) + u"/src"_s;
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void treeHasTheLayers();
    void noWidgetsBelowUi();
    void layersPointDown();
    void coreFoldersFormNoCircle();
};

void TestLayers::treeHasTheLayers()
{
    for (const char* folder : {"platform", "core/state", "core/pages", "core/storage", "core/monitor",
                               "core/commands", "ui"})
        QVERIFY2(QDir(SourceRoot() + u'/' + QLatin1String(folder)).exists(), folder);
}

void TestLayers::noWidgetsBelowUi()
{
    QStringList offences;
    for (const Include& inc : ReadIncludes(SourceRoot())) {
        const QString layer = LayerOf(inc.file);
        if (layer == u"ui"_s || layer == u"main"_s)
            continue;
        if (!inc.quoted && IsWidgetHeader(inc.target))
            offences << inc.file + u" -> <"_s + inc.target + u'>';
        if (inc.quoted && TargetLayer(inc) == u"ui"_s)
            offences << inc.file + u" -> "_s + inc.target;
    }
    QVERIFY2(offences.isEmpty(), qPrintable(offences.join(u'\n')));
}

void TestLayers::layersPointDown()
{
    // platform < core < ui < main; a layer may include its own folder and those below it.
    const auto rank = [](const QString& layer) {
        if (layer == u"platform"_s)
            return 0;
        if (layer.startsWith(u"core"_s))
            return 1;
        if (layer == u"ui"_s)
            return 2;
        return 3;
    };
    QStringList offences;
    QMap<QString, int> counts;
    for (const Include& inc : ReadIncludes(SourceRoot())) {
        if (!inc.quoted)
            continue;
        if (rank(TargetLayer(inc)) > rank(LayerOf(inc.file)))
            offences << inc.file + u" -> "_s + inc.target;
        if (LayerOf(inc.file) != TargetLayer(inc))
            ++counts[LayerOf(inc.file) + u" -> "_s + TargetLayer(inc)];
    }
    // The folder-to-folder counts, for the record.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        qInfo("%s: %d", qPrintable(it.key()), it.value());
    QVERIFY2(offences.isEmpty(), qPrintable(offences.join(u'\n')));
}

void TestLayers::coreFoldersFormNoCircle()
{
    QMap<QString, QSet<QString>> edges;
    for (const Include& inc : ReadIncludes(SourceRoot())) {
        const QString from = LayerOf(inc.file);
        const QString to = TargetLayer(inc);
        if (inc.quoted && from.startsWith(u"core/"_s) && to.startsWith(u"core/"_s) && from != to)
            edges[from].insert(to);
    }
    // Any path back to where it started is a circle; the graph is small, so a plain search will do.
    for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
        QStringList stack(it.value().values());
        QSet<QString> seen;
        while (!stack.isEmpty()) {
            const QString next = stack.takeLast();
            QVERIFY2(next != it.key(), qPrintable(it.key() + u" reaches itself through "_s + next));
            if (seen.contains(next))
                continue;
            seen.insert(next);
            stack += edges.value(next).values();
        }
    }
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
