// What the Chinese start-up texts cost a start: a fresh process each run, from main() to its
// first window shown and painted, with the start-up routine and without it.
//
//   bench_startup_texts [--runs N]
#include "../BenchTiming.h"
#include "UDevExpressToChinese.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// One start: prints the milliseconds from main() to the first window painted, and those the
// routine took.
int child(int argc, char** argv, bool withTexts, const QElapsedTimer& sinceMain) {
    QApplication app(argc, argv);
    QElapsedTimer routine;
    routine.start();
    if (withTexts)
        ReplaceResourceStrings();
    const double routineMs = ms(routine);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("题库"), &window));
    layout->addWidget(new QLineEdit(&window));
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    window.show();
    window.grab(); // painted once
    QCoreApplication::processEvents();
    std::printf("%f %f\n", ms(sinceMain), routineMs);
    return 0;
}

struct Start {
    double total = 0;
    double routine = 0;
};

Start runChild(const QString& self, const char* mode) {
    QProcess process;
    process.start(self, {QStringLiteral("--child"), QString::fromLatin1(mode)});
    process.waitForFinished(60000);
    const QList<QByteArray> parts = process.readAllStandardOutput().trimmed().split(' ');
    Start s;
    if (parts.size() == 2) {
        s.total = parts[0].toDouble();
        s.routine = parts[1].toDouble();
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, std::strcmp(argv[2], "with") == 0, sinceMain);

    QCoreApplication app(argc, argv);
    int runs = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> with, without, routine;
    runChild(self, "with"); // warm the file cache once
    for (int i = 0; i < runs; ++i) {
        // Alternating, so a change in the machine's load falls on both alike.
        const Start a = runChild(self, "with");
        const Start b = runChild(self, "without");
        with.push_back(a.total);
        routine.push_back(a.routine);
        without.push_back(b.total);
    }
    std::printf("median of %d starts (platform %s)\n", runs,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    report("first window, with the Chinese texts", median(with), median(without));
    std::printf("%-46s      %9.1f ms\n", "the start-up routine itself", median(routine));
    return 0;
}
