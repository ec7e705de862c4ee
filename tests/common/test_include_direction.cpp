// Dependencies point one way: the platform layers use Qt and the system only, the shared code
// uses the platform layers, and each program uses both but never another program's code. This
// reads the quoted includes of every source file and fails on one that points the wrong way.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMultiHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QStringList kPrograms = {QStringLiteral("kolvex"), QStringLiteral("miravel"),
                               QStringLiteral("tundrel")};

// "platform", "common" or a program's folder: the layer of a path relative to the source tree.
QString layerOf(const QString& relative) {
    return relative.section(u'/', 0, 0);
}

bool mayInclude(const QString& from, const QString& to) {
    if (to == QLatin1String("platform"))
        return true;
    if (to == QLatin1String("common"))
        return from != QLatin1String("platform");
    return from == to; // a program's own code
}

struct Include {
    QString file;
    int line;
    QString header;
};

class SourceTree {
public:
    explicit SourceTree(const QString& root) : m_root(root) {
        for (const QString& top : QStringList{QStringLiteral("platform"), QStringLiteral("common")} + kPrograms) {
            QDirIterator it(root + u'/' + top, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString relative = QDir(root).relativeFilePath(it.next());
                m_files << relative;
                m_headers.insert(relative.section(u'/', -1), relative);
            }
        }
    }

    // The includes of the tree that name one of its headers, none of which the including file's
    // layer may use.
    QList<Include> wrongWay() const {
        QList<Include> wrong;
        for (const QString& file : m_files)
            for (const Include& include : includesOf(file))
                if (!allowed(file, include.header))
                    wrong << include;
        return wrong;
    }

    // Whether `file` may include the header named `name` (a header the tree does not hold, such
    // as a generated one, is no dependency of ours).
    bool allowed(const QString& file, const QString& name) const {
        const QList<QString> candidates = m_headers.values(name);
        if (candidates.isEmpty())
            return true;
        const QString folder = file.section(u'/', 0, -2);
        for (const QString& header : candidates) {
            if (header.section(u'/', 0, -2) == folder || mayInclude(layerOf(file), layerOf(header)))
                return true;
        }
        return false;
    }

    QList<Include> includesOf(const QString& file) const {
        static const QRegularExpression quoted(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
        QList<Include> found;
        QFile source(m_root + u'/' + file);
        if (!source.open(QIODevice::ReadOnly))
            return found;
        int number = 0;
        while (!source.atEnd()) {
            ++number;
            const auto match = quoted.match(QString::fromUtf8(source.readLine()));
            if (match.hasMatch())
                found << Include{file, number, match.captured(1).section(u'/', -1)};
        }
        return found;
    }

    qsizetype fileCount() const { return m_files.size(); }

private:
    QString m_root;
    QStringList m_files;
    QMultiHash<QString, QString> m_headers;
};

} // namespace

class TestIncludeDirection : public QObject {
    Q_OBJECT

private slots:
    void everyIncludePointsDownward() {
        const SourceTree tree(QStringLiteral(KX_SOURCE_DIR));
        QVERIFY(tree.fileCount() > 100);
        QStringList wrong;
        for (const Include& include : tree.wrongWay())
            wrong << QStringLiteral("%1:%2 includes %3").arg(include.file).arg(include.line).arg(include.header);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The rule itself, on the cases that matter.
    void theRule_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("platform to common") << "platform" << "common" << false;
        QTest::newRow("platform to a program") << "platform" << "kolvex" << false;
        QTest::newRow("common to platform") << "common" << "platform" << true;
        QTest::newRow("common to a program") << "common" << "kolvex" << false;
        QTest::newRow("program to common") << "miravel" << "common" << true;
        QTest::newRow("program to platform") << "tundrel" << "platform" << true;
        QTest::newRow("program to itself") << "kolvex" << "kolvex" << true;
        QTest::newRow("program to another") << "tundrel" << "kolvex" << false;
    }
    void theRule() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(mayInclude(from, to), allowed);
    }

    // The upload server's own settings header shadows the notebook's: its own folder counts
    // first, so its include is no include of the notebook's settings.
    void ownFolderComesFirst() {
        const SourceTree tree(QStringLiteral(KX_SOURCE_DIR));
        QVERIFY(tree.allowed(QStringLiteral("tundrel/uDmUpload.cpp"), QStringLiteral("uIniOptions.h")));
        QVERIFY(!tree.allowed(QStringLiteral("platform/richtext/PartEditor.cpp"),
                              QStringLiteral("uWinPublic.h")));
        QVERIFY(!tree.allowed(QStringLiteral("miravel/main.cpp"), QStringLiteral("uDmMain.h")));
    }
};

QTEST_APPLESS_MAIN(TestIncludeDirection)
#include "test_include_direction.moc"
