/*
 * Checks that copies of SingleInstance with the same home directory find each other through a
 * local socket, and that copies with different homes do not. The first Claim succeeds and listens;
 * a later one fails and makes the first emit Activated. The copies all live in this one process,
 * so the tests must serve events themselves before they count signals. Other tests cover a
 * leftover socket file, how the server name is built, and the release of the name on destruction.
 */
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Serves events until the spy has caught that many signals; a copy that never signals hangs the test run.
void WaitFor(QSignalSpy &spy, int count = 1) {
    // The count is a total since the spy was made, not a number still to come: the second wait for
    // the same spy passes 2, not 1.
    while (spy.size() < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Leaves a socket file behind with nobody listening, as a copy that crashed does.
bool MakeStaleSocket(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    // Using >= keeps one byte of sun_path free for the closing zero, which the zeroed addr already
    // holds.
    if (size_t(native.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind creates the socket file and close does not remove it. As listen is not called,
    // connecting to it is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyActivatesTheFirst();
    void differentHomesDoNotSeeEachOther();
    void staleSocketIsRecovered();
    void nameDependsOnUserAndHome();
    void nameIsFreedWhenTheFirstCopyEnds();
};

void TestSingleInstance::secondCopyActivatesTheFirst() {
    QTemporaryDir home;
    SingleInstance first(home.path());
    QSignalSpy activated(&first, &SingleInstance::Activated);
    QVERIFY(first.Claim());
    QVERIFY(first.IsListening());

    SingleInstance second(home.path());
    QVERIFY(!second.Claim());
    QVERIFY(!second.IsListening());
    WaitFor(activated);
    QCOMPARE(activated.size(), 1);

    // Every later copy is sent to the first one as well.
    SingleInstance third(home.path() + "/");
    // The third copy's home has a slash at its end and must still count as the same home.
    QVERIFY(!third.Claim());
    WaitFor(activated, 2);
    QCOMPARE(activated.size(), 2);
}

void TestSingleInstance::differentHomesDoNotSeeEachOther() {
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    SingleInstance a(homeA.path());
    SingleInstance b(homeB.path());
    QSignalSpy activatedA(&a, &SingleInstance::Activated);
    QVERIFY(a.Claim());
    QVERIFY(b.Claim());
    QVERIFY(a.ServerName() != b.ServerName());
    // Serving events once gives a stray signal the chance to arrive before the spy is checked for
    // being empty.
    QCoreApplication::processEvents();
    QVERIFY(activatedA.isEmpty());
}

void TestSingleInstance::staleSocketIsRecovered() {
    QTemporaryDir home;
    SingleInstance probe(home.path());
    // Where the local server keeps its socket file for this name.
    QLocalServer where;
    // The probe does not claim anything; it supplies the name, and listening under that name
    // reveals the full path of the socket file.
    QVERIFY(where.listen(probe.ServerName()));
    const QString socketPath = where.fullServerName();
    where.close();
    // Closing must have removed the server's own file, or the bind in MakeStaleSocket would fail
    // because the path exists.
    QVERIFY(!QFile::exists(socketPath));
    QVERIFY(MakeStaleSocket(socketPath));
    QVERIFY(QFile::exists(socketPath));

    SingleInstance first(home.path());
    QSignalSpy activated(&first, &SingleInstance::Activated);
    QVERIFY(first.Claim());
    QVERIFY(first.IsListening());
    SingleInstance second(home.path());
    // Claiming over the stale file is not enough: a second copy must also reach the first through
    // the new socket.
    QVERIFY(!second.Claim());
    WaitFor(activated);
}

void TestSingleInstance::nameDependsOnUserAndHome() {
    QTemporaryDir home;
    const QString name = SingleInstance::ServerNameFor(home.path());
    QVERIFY2(name.startsWith("ravlen-"), qPrintable(name));
    QCOMPARE(name, SingleInstance::ServerNameFor(home.path() + "/"));
    // The directory has to exist for "sub/.." to be a real path back to the same home.
    QVERIFY(QDir(home.path()).mkdir("sub"));
    QCOMPARE(name, SingleInstance::ServerNameFor(home.path() + "/sub/.."));
    QVERIFY(!name.contains(u'/'));
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
    // needed to put the old state back exactly.
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    const QByteArray user = qgetenv("USER");
    qputenv("USER", "someone-else");
    const QString other = SingleInstance::ServerNameFor(home.path());
    // USER is restored before the checks below, because a failing QVERIFY returns at once and
    // would leave the changed value to later tests.
    if (hadUser)
        qputenv("USER", user);
    else
        qunsetenv("USER");
    QVERIFY(other != name);
    QVERIFY(other.startsWith("ravlen-someone-else-"));
}

void TestSingleInstance::nameIsFreedWhenTheFirstCopyEnds() {
    QTemporaryDir home;
    {
        // The inner block destroys the first copy before the next one claims the same name.
        SingleInstance first(home.path());
        QVERIFY(first.Claim());
    }
    SingleInstance next(home.path());
    QVERIFY(next.Claim());
    QVERIFY(next.IsListening());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
