// Every library, program, test and benchmark names its files in its folder's CMakeLists.txt; a
// file no list names is silently left out of the build (a class whose methods never compile, a
// test that never runs). This reads the CMake files the build reaches and the source tree, and
// fails naming each source file that no list names.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The folders whose headers and resource files belong to a library or program; below tests/ and
// bench/ only the .cpp files are compiled by name, their headers are included by the tests.
const QStringList kProductFolders = {QStringLiteral("platform"), QStringLiteral("common"),
                                     QStringLiteral("kolvex"), QStringLiteral("miravel"),
                                     QStringLiteral("tundrel")};
const QStringList kOtherFolders = {QStringLiteral("resources"), QStringLiteral("tests"),
                                   QStringLiteral("bench"), QStringLiteral("cmake")};

// A CMake file's text without its comments (a '#' outside a quoted argument ends the line).
QString withoutComments(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        bool quoted = false;
        qsizetype end = line.size();
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == u'"' && (i == 0 || line[i - 1] != u'\\'))
                quoted = !quoted;
            else if (line[i] == u'#' && !quoted) {
                end = i;
                break;
            }
        }
        lines << line.left(end);
    }
    return lines.join(u'\n');
}

class SourceLists {
public:
    explicit SourceLists(const QString& root) : m_root(QDir::cleanPath(root)) {
        reach(QString());
    }

    // The source files (relative to the tree) that no reached CMake file names.
    QStringList unlisted() const {
        QStringList missing;
        for (const QString& file : sourceFiles())
            if (!m_listed.contains(file))
                missing << file;
        return missing;
    }

    // The folders holding a CMakeLists.txt that no reached CMake file adds.
    QStringList unreachedFolders() const {
        QStringList unreached;
        for (const QString& top : kProductFolders + kOtherFolders) {
            QDirIterator it(m_root + u'/' + top, {QStringLiteral("CMakeLists.txt")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString folder = relative(QFileInfo(it.next()).path());
                if (!m_reached.contains(folder))
                    unreached << folder;
            }
        }
        unreached.sort();
        return unreached;
    }

    qsizetype sourceFileCount() const { return sourceFiles().size(); }

private:
    // Reads the folder's CMakeLists.txt and the .cmake files beside it, then the folders it adds.
    void reach(const QString& folder) {
        if (m_reached.contains(folder))
            return;
        m_reached.insert(folder);
        const QDir dir(absolute(folder));
        QStringList cmakeFiles{QStringLiteral("CMakeLists.txt")};
        cmakeFiles += dir.entryList({QStringLiteral("*.cmake")}, QDir::Files, QDir::Name);
        QStringList added;
        for (const QString& name : cmakeFiles) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            added += readCMake(folder, withoutComments(QString::fromUtf8(file.readAll())));
        }
        if (folder.isEmpty())
            reach(QStringLiteral("cmake")); // the helpers, included by the top file
        for (const QString& child : added)
            reach(child);
    }

    // Records the files a CMake text names and returns the folders it adds.
    QStringList readCMake(const QString& folder, const QString& text) {
        static const QRegularExpression token(QStringLiteral("[^\\s()\"]+"));
        static const QRegularExpression sourceName(QStringLiteral("\\.(cpp|h|qrc)$"));
        static const QRegularExpression subfolder(
            QStringLiteral("\\b(?:add_subdirectory|kx_add_subdirectory_if_present)\\s*\\(\\s*([^\\s)]+)"));
        for (auto it = token.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured();
            if (sourceName.match(name).hasMatch())
                if (const QString path = resolve(folder, name); !path.isNull())
                    m_listed.insert(path);
        }
        QStringList added;
        for (auto it = subfolder.globalMatch(text); it.hasNext();)
            if (const QString path = resolve(folder, it.next().captured(1)); !path.isNull())
                added << path;
        return added;
    }

    // A path named in `folder`'s CMake files, relative to the tree; null for one built from
    // variables other than the source folders (nothing of ours is named that way).
    QString resolve(const QString& folder, QString name) const {
        name.replace(QLatin1String("${CMAKE_SOURCE_DIR}"), m_root)
            .replace(QLatin1String("${PROJECT_SOURCE_DIR}"), m_root)
            .replace(QLatin1String("${CMAKE_CURRENT_SOURCE_DIR}"), absolute(folder))
            .replace(QLatin1String("${CMAKE_CURRENT_LIST_DIR}"), absolute(folder));
        if (name.contains(QLatin1String("${")) || name.contains(QLatin1String("$<")))
            return QString();
        return relative(QDir::isAbsolutePath(name) ? name : absolute(folder) + u'/' + name);
    }

    QStringList sourceFiles() const {
        QStringList files;
        const auto collect = [&](const QString& top, const QStringList& patterns) {
            QDirIterator it(m_root + u'/' + top, patterns, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << relative(it.next());
        };
        for (const QString& top : kProductFolders)
            collect(top, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qrc")});
        for (const QString& top : kOtherFolders)
            collect(top, {QStringLiteral("*.cpp")});
        files.sort();
        return files;
    }

    QString absolute(const QString& folder) const {
        return folder.isEmpty() ? m_root : m_root + u'/' + folder;
    }
    QString relative(const QString& path) const {
        const QString cleaned = QDir::cleanPath(path);
        return cleaned == m_root ? u""_s : QDir(m_root).relativeFilePath(cleaned);
    }

    QString m_root;
    QSet<QString> m_reached;
    QSet<QString> m_listed;
};

// A small tree written from "path" -> text pairs.
void writeTree(const QString& root, const QList<QPair<QString, QString>>& files) {
    for (const auto& [path, text] : files) {
        const QString full = root + u'/' + path;
        QVERIFY(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
}

using Tree = QList<QPair<QString, QString>>;

} // namespace

class TestSourceLists : public QObject {
    Q_OBJECT

private slots:
    void everySourceFileIsListed() {
        const SourceLists lists(QStringLiteral(KX_SOURCE_DIR));
        QVERIFY(lists.sourceFileCount() > 300);
        const QStringList missing = lists.unlisted();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not named in any CMakeLists.txt (add each to its "
                                           "folder's list):\n") + missing.join(u'\n')));
    }

    void everyFolderIsAdded() {
        const SourceLists lists(QStringLiteral(KX_SOURCE_DIR));
        const QStringList unreached = lists.unreachedFolders();
        QVERIFY2(unreached.isEmpty(),
                 qPrintable(QStringLiteral("folders no CMakeLists.txt adds:\n") + unreached.join(u'\n')));
    }

    // The reader on small trees: what counts as listed and what does not.
    void theReader_data() {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QStringList>("unlisted");
        QTest::addColumn<QStringList>("unreached");
        const QString top = QStringLiteral("add_subdirectory(platform/a)\n");
        QTest::newRow("all listed")
            << Tree{{u"CMakeLists.txt"_s, top},
                    {u"platform/a/CMakeLists.txt"_s, u"kx_add_library(a\n  SOURCES\n    A.cpp A.h\n  LIBS Qt6::Core)\n"_s},
                    {u"platform/a/A.cpp"_s, u""_s}, {u"platform/a/A.h"_s, u""_s}}
            << QStringList() << QStringList();
        QTest::newRow("a new class left out")
            << Tree{{u"CMakeLists.txt"_s, top},
                    {u"platform/a/CMakeLists.txt"_s, u"kx_add_library(a SOURCES A.cpp A.h)\n"_s},
                    {u"platform/a/A.cpp"_s, u""_s}, {u"platform/a/A.h"_s, u""_s},
                    {u"platform/a/B.cpp"_s, u""_s}, {u"platform/a/B.h"_s, u""_s}}
            << QStringList{u"platform/a/B.cpp"_s, u"platform/a/B.h"_s} << QStringList();
        QTest::newRow("named in a comment only")
            << Tree{{u"CMakeLists.txt"_s, top},
                    {u"platform/a/CMakeLists.txt"_s, u"# B.cpp comes later\nkx_add_library(a SOURCES A.cpp) # B.h\n"_s},
                    {u"platform/a/A.cpp"_s, u""_s}, {u"platform/a/B.cpp"_s, u""_s}, {u"platform/a/B.h"_s, u""_s}}
            << QStringList{u"platform/a/B.cpp"_s, u"platform/a/B.h"_s} << QStringList();
        QTest::newRow("listed by a folder the build never adds")
            << Tree{{u"CMakeLists.txt"_s, top},
                    {u"platform/a/CMakeLists.txt"_s, u"kx_add_library(a SOURCES A.cpp)\n"_s},
                    {u"platform/a/A.cpp"_s, u""_s},
                    {u"platform/b/CMakeLists.txt"_s, u"kx_add_library(b SOURCES B.cpp)\n"_s},
                    {u"platform/b/B.cpp"_s, u""_s}}
            << QStringList{u"platform/b/B.cpp"_s} << QStringList{u"platform/b"_s};
        QTest::newRow("a test program left out")
            << Tree{{u"CMakeLists.txt"_s, u"add_subdirectory(tests)\n"_s},
                    {u"tests/CMakeLists.txt"_s, u"kx_add_subdirectory_if_present(common)\n"_s},
                    {u"tests/common/CMakeLists.txt"_s, u"kx_add_test(test_a SOURCES test_a.cpp Fixture.h)\n"_s},
                    {u"tests/common/test_a.cpp"_s, u""_s}, {u"tests/common/test_b.cpp"_s, u""_s},
                    {u"tests/common/Fixture.h"_s, u""_s}, {u"tests/support/Shared.h"_s, u""_s}}
            << QStringList{u"tests/common/test_b.cpp"_s} << QStringList();
        QTest::newRow("paths from the tree's top and from a sibling folder")
            << Tree{{u"CMakeLists.txt"_s, u"add_subdirectory(tests)\nadd_subdirectory(kolvex)\n"_s},
                    {u"tests/CMakeLists.txt"_s,
                     u"add_executable(squatter ${CMAKE_SOURCE_DIR}/tests/support/squatter.cpp)\n"_s
                     u"kx_add_test(t SOURCES \"${CMAKE_CURRENT_SOURCE_DIR}/t.cpp\" ../kolvex/K.h)\n"_s},
                    {u"tests/support/squatter.cpp"_s, u""_s}, {u"tests/t.cpp"_s, u""_s},
                    {u"kolvex/CMakeLists.txt"_s, u"add_executable(K main.cpp K.cpp)\n"_s},
                    {u"kolvex/main.cpp"_s, u""_s}, {u"kolvex/K.cpp"_s, u""_s}, {u"kolvex/K.h"_s, u""_s}}
            << QStringList() << QStringList();
    }
    void theReader() {
        QFETCH(Tree, tree);
        QFETCH(QStringList, unlisted);
        QFETCH(QStringList, unreached);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        writeTree(root.path(), tree);
        const SourceLists lists(root.path());
        QCOMPARE(lists.unlisted(), unlisted);
        QCOMPARE(lists.unreachedFolders(), unreached);
    }
};

QTEST_APPLESS_MAIN(TestSourceLists)
#include "test_source_lists.moc"
