// A stand-in for the desktop's file manager on a test's private session bus: it records each
// call into the file named on the command line, then answers.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <cstdio>

// Public slots become the D-Bus methods, under the interface name given in Q_CLASSINFO. The
// private write() stays off the bus.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(const QString& record) : m_record(record) {}

public slots:
    void ShowItems(const QStringList& uris, const QString&) { write("ShowItems", uris); }
    void ShowFolders(const QStringList& uris, const QString&) { write("ShowFolders", uris); }

private:
    void write(const char* method, const QStringList& uris) {
        QFile file(m_record);
        if (!file.open(QIODevice::Append))
            return;
        for (const QString& uri : uris)
            file.write(QByteArray(method) + ' ' + uri.toUtf8() + '\n');
        // Closing flushes the record before the slot returns and the reply goes out.
        file.close();
    }
    QString m_record;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    FileManager manager(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, so a client that sees the name finds the object.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    std::printf("ready\n");
    // Piped output is buffered, and exec() would hold the line back.
    std::fflush(stdout);
    return app.exec();
}

#include "fake_file_manager.moc"
