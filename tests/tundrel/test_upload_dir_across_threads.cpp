// The upload folder is read by request threads while the window changes it: every read gives
// one of the folders set, whole.
#include "uIniOptions.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

class TestUploadDirAcrossThreads : public QObject {
    Q_OBJECT
private slots:
    void readsDuringChangesSeeWholeFolders() {
        TIniOptions options;
        const QString first = QStringLiteral("/home/老师/上传");
        const QString second = QStringLiteral("/srv/upload/phone-pictures-of-the-class");
        options.SetSysUploadDir(first);
        std::atomic<bool> stop{false};
        std::atomic<int> odd{0};
        std::atomic<int> reads{0};
        std::vector<std::unique_ptr<QThread>> readers;
        for (int i = 0; i < 4; ++i) {
            readers.emplace_back(QThread::create([&] {
                while (!stop) {
                    const QString seen = options.SysUploadDir();
                    if (seen != first && seen != second)
                        ++odd;
                    ++reads;
                }
            }));
            readers.back()->start();
        }
        // Changes go on until the readers have read many times (threads start late when the
        // machine is busy), bounded in time.
        QDeadlineTimer bound(5000);
        for (int i = 0; (i < 50000 || reads < 100000) && !bound.hasExpired(); ++i)
            options.SetSysUploadDir(i % 2 ? second : first);
        options.SetSysUploadDir(second);
        stop = true;
        for (auto& reader : readers)
            QVERIFY(reader->wait(10000));
        QVERIFY(reads.load() >= 100000);
        QCOMPARE(odd.load(), 0);
        QCOMPARE(options.SysUploadDir(), second);
    }
};

QTEST_GUILESS_MAIN(TestUploadDirAcrossThreads)
#include "test_upload_dir_across_threads.moc"
