// The code that ships turns text into bytes and back only where it says so: every object built
// from the libraries' and programs' folders carries the three definitions that take away the
// implicit casts. The tests and benchmarks are built without them, so every header is seen both
// ways. This reads the build's compile commands, the record of what was really compiled.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QStringList kShippedFolders = {QStringLiteral("platform"), QStringLiteral("common"),
                                     QStringLiteral("kolvex"), QStringLiteral("miravel"),
                                     QStringLiteral("tundrel")};
const QStringList kStrictDefinitions = {QStringLiteral("QT_NO_CAST_FROM_ASCII"),
                                        QStringLiteral("QT_NO_CAST_TO_ASCII"),
                                        QStringLiteral("QT_NO_URL_CAST_FROM_STRING")};

struct Compilation {
    QString source; // relative to the source tree, or absolute for a generated file
    QString object; // relative to the build folder
    QString command;
};

// The folder of the build an object belongs to decides whose it is: "kolvex/…" is the
// notebook's, "tests/…" a test's (a test may compile a library's sources into itself).
bool ships(const Compilation& c) {
    return kShippedFolders.contains(c.object.section(u'/', 0, 0));
}

QStringList missingDefinitions(const QString& command) {
    QStringList missing;
    for (const QString& name : kStrictDefinitions) {
        const QRegularExpression defined(QStringLiteral("(^|\\s)-D%1(\\s|=|$)").arg(name));
        if (!defined.match(command).hasMatch())
            missing << name;
    }
    return missing;
}

QList<Compilation> compilations() {
    QList<Compilation> list;
    QFile file(QStringLiteral(KX_BUILD_DIR "/compile_commands.json"));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    static const QRegularExpression output(QStringLiteral("\\s-o\\s+(\\S+)"));
    const QDir sourceTree(QStringLiteral(KX_SOURCE_DIR));
    const QDir buildTree(QStringLiteral(KX_BUILD_DIR));
    for (const QJsonValue entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject o = entry.toObject();
        const QString command = o.value(QStringLiteral("command")).toString();
        const QString directory = o.value(QStringLiteral("directory")).toString();
        const QString object = output.match(command).captured(1);
        const QString source = o.value(QStringLiteral("file")).toString();
        list << Compilation{
            source.startsWith(sourceTree.path() + u'/') ? sourceTree.relativeFilePath(source)
                                                        : source,
            buildTree.relativeFilePath(QDir(directory).absoluteFilePath(object)), command};
    }
    return list;
}

// Every .cpp of the shipped folders, relative to the source tree.
QStringList shippedSources() {
    QStringList sources;
    for (const QString& folder : kShippedFolders) {
        QDirIterator it(QStringLiteral(KX_SOURCE_DIR "/") + folder, {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            sources << QDir(QStringLiteral(KX_SOURCE_DIR)).relativeFilePath(it.next());
    }
    return sources;
}

} // namespace

class TestStrictStrings : public QObject {
    Q_OBJECT

private slots:
    void theRule_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("missing");
        const QString all = QStringLiteral("c++ -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII "
                                           "-DQT_NO_URL_CAST_FROM_STRING -c a.cpp");
        QTest::newRow("all three") << all << QStringList();
        QTest::newRow("none") << QStringLiteral("c++ -DQT_CORE_LIB -c a.cpp") << kStrictDefinitions;
        QTest::newRow("a longer name is not the name")
            << QStringLiteral("c++ -DQT_NO_CAST_FROM_ASCII_X -DQT_NO_CAST_TO_ASCII "
                              "-DQT_NO_URL_CAST_FROM_STRING -c a.cpp")
            << QStringList{QStringLiteral("QT_NO_CAST_FROM_ASCII")};
        QTest::newRow("inside another word")
            << QStringLiteral("c++ -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII "
                              "-I/x-DQT_NO_URL_CAST_FROM_STRING -c a.cpp")
            << QStringList{QStringLiteral("QT_NO_URL_CAST_FROM_STRING")};
    }
    void theRule() {
        QFETCH(QString, command);
        QFETCH(QStringList, missing);
        QCOMPARE(missingDefinitions(command), missing);
    }

    void everyShippedObjectIsBuiltStrict() {
        const QList<Compilation> all = compilations();
        QVERIFY2(!all.isEmpty(), "no compile commands in " KX_BUILD_DIR);
        QStringList lax;
        QSet<QString> strictSources;
        for (const Compilation& c : all) {
            if (!ships(c))
                continue;
            const QStringList missing = missingDefinitions(c.command);
            if (missing.isEmpty())
                strictSources.insert(c.source);
            else
                lax << QStringLiteral("%1 (%2) lacks %3").arg(c.object, c.source,
                                                              missing.join(u' '));
        }
        QVERIFY2(lax.isEmpty(), qPrintable(lax.join(u'\n')));
        // Each program's start-up among them, and no source of ours left out of the check.
        for (const QString& program : kShippedFolders.mid(2))
            QVERIFY2(strictSources.contains(QStringLiteral("%1/main.cpp").arg(program)),
                     qPrintable(program));
        QStringList unchecked;
        for (const QString& source : shippedSources())
            if (!strictSources.contains(source))
                unchecked << source;
        QVERIFY2(unchecked.isEmpty(), qPrintable(unchecked.join(u'\n')));
    }

    // The tests are not built strict, so a library header that needs the implicit casts, or one
    // that fails without them, is caught by one side or the other.
    void testsAreBuiltWithoutThem() {
        int tests = 0;
        for (const Compilation& c : compilations()) {
            if (!c.object.startsWith(QLatin1String("tests/")))
                continue;
            ++tests;
            QVERIFY2(missingDefinitions(c.command) == kStrictDefinitions, qPrintable(c.object));
        }
        QVERIFY(tests > 50);
    }
};

QTEST_APPLESS_MAIN(TestStrictStrings)
#include "test_strict_strings.moc"
