// Copying an attachment out: where the copy starts, the targets it refuses, the replace question,
// and the boxes that tell the outcome.
#include "app/settings.h"
#include "output/attachment_copy.h"
#include "support/scripted_prompter.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Runs the copy-out functions against real files in a temporary folder, with a scripted prompter
// answering the boxes they raise. Qt Test calls init() before each data row, and init() rebuilds
// the folder and the AppState, so a row may overwrite, link or delete files freely. The copy test
// prepares the target, queues the answers, copies, then compares the outcome, the boxes, the bytes
// on disk and the remembered folder. The other two tests cover the folder a copy starts from and
// how a typed target is resolved against it.
Q_DECLARE_METATYPE(AttachmentCopyOutcome)

class TestAttachmentCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void copiesOrRefuses_data();
    void copiesOrRefuses();
    void startsOutsideWorkAndProgramDirs_data();
    void startsOutsideWorkAndProgramDirs();
    void relativeTargetCountsFromStart();

private:
    std::unique_ptr<QTemporaryDir> Dir;
    AppState App;
    QString Path(const QString &name) const { return Dir->filePath(name); }
};

void TestAttachmentCopy::init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    // A successful copy changes LastAttachCopyPath, so a fresh AppState keeps one row's result out
    // of the next.
    App = AppState();
    App.ProgramDir = Path("prog");
    App.Run.WorkPath = Path("work");
    for (const char *dir : {"prog", "work/Attach", "out", "elsewhere"})
        QVERIFY(QDir().mkpath(Path(dir)));
    QVERIFY(WriteAll(Path("work/Attach/photo.jpg"), "new picture"));
    // This file is what the "link" row points at, and its unchanged bytes later prove that no copy
    // went through the link.
    QVERIFY(WriteAll(Path("elsewhere/old.jpg"), "old picture"));
    App.Cfg.LastAttachCopyPath = Path("elsewhere");
}

void TestAttachmentCopy::copiesOrRefuses_data() {
    QTest::addColumn<QString>("target");     // relative to the test folder
    QTest::addColumn<QString>("prepare");    // "", "exists", "link", "dangling", "no source"
    QTest::addColumn<QList<int>>("answers"); // to the replace question: 1 Yes, 0 No
    QTest::addColumn<AttachmentCopyOutcome>("outcome");
    QTest::addColumn<QString>("lastBox");  // with "<t>" for the target's path; empty: no box
    QTest::addColumn<QByteArray>("after"); // the target's bytes afterwards; "-" none there

    using O = AttachmentCopyOutcome;
    QTest::newRow("new target") << "out/photo.jpg"
                                << "" << QList<int>{} << O::Copied << "Copy successfull!"
                                << QByteArray("new picture");
    // The target also lies in the work directory and already exists, yet the expected box is the
    // one about identical files: that check comes before the other refusals and the replace
    // question.
    QTest::newRow("onto itself") << "work/Attach/photo.jpg"
                                 << "" << QList<int>{} << O::Failed << "Source and target cannot be the same!"
                                 << QByteArray("new picture");
    // Compared as text the two paths differ; they match only once "Attach/.." is resolved.
    QTest::newRow("onto itself by another spelling")
        << "work/Attach/../Attach/photo.jpg"
        << "" << QList<int>{} << O::Failed << "Source and target cannot be the same!"
        << QByteArray("new picture");
    QTest::newRow("existing, No") << "out/photo.jpg"
                                  << "exists" << QList<int>{0} << O::Refused << "" << QByteArray("kept");
    QTest::newRow("existing, Yes") << "out/photo.jpg"
                                   << "exists" << QList<int>{1} << O::Copied << "Copy successfull!"
                                   << QByteArray("new picture");
    // The expected bytes are read through the link, so "old picture" means that the linked file
    // kept its content.
    QTest::newRow("a link") << "out/photo.jpg"
                            << "link" << QList<int>{} << O::Refused << "<t> is a link; choose another name."
                            << QByteArray("old picture");
    // An existence test follows links and reports a dangling one as absent, so the link itself has
    // to be looked at.
    QTest::newRow("a dangling link") << "out/photo.jpg"
                                     << "dangling" << QList<int>{} << O::Refused
                                     << "<t> is a link; choose another name." << QByteArray("-");
    QTest::newRow("the work directory")
        << "work/photo.jpg"
        << "" << QList<int>{} << O::Refused
        << "<t> is in the work directory of the open packet; choose another folder." << QByteArray("-");
    QTest::newRow("a missing directory")
        << "nowhere/photo.jpg"
        << "" << QList<int>{} << O::Failed << "Unable to create target file!" << QByteArray("-");
    // "out" is a folder made by init(). It exists, but gets no replace question because it is not
    // a file that could be replaced.
    QTest::newRow("a folder in the way")
        << "out"
        << "" << QList<int>{} << O::Failed << "Unable to create target file!" << QByteArray("-");
    QTest::newRow("a removed source")
        << "out/photo.jpg"
        << "no source" << QList<int>{} << O::Failed << "Cannot open source file!" << QByteArray("-");
}

void TestAttachmentCopy::copiesOrRefuses() {
    QFETCH(QString, target);
    QFETCH(QString, prepare);
    QFETCH(QList<int>, answers);
    QFETCH(AttachmentCopyOutcome, outcome);
    QFETCH(QString, lastBox);
    QFETCH(QByteArray, after);

    const QString to = Path(target);
    if (prepare == "exists")
        QVERIFY(WriteAll(to, "kept"));
    if (prepare == "link")
        QVERIFY(QFile::link(Path("elsewhere/old.jpg"), to));
    if (prepare == "dangling")
        QVERIFY(QFile::link(Path("elsewhere/gone.jpg"), to));
    if (prepare == "no source")
        QVERIFY(QFile::remove(Path("work/Attach/photo.jpg")));

    ScriptedPrompter prompter;
    // The answers are queued in the order the boxes appear: the replace question first, the
    // outcome box last.
    for (int answer : answers)
        prompter.Queue(answer ? PromptAnswer::Yes : PromptAnswer::No);
    if (!lastBox.isEmpty())
        prompter.Queue(PromptAnswer::Ok);
    const QString lastBefore = App.Cfg.LastAttachCopyPath;
    QCOMPARE(CopyAttachmentOut(App, Path("work/Attach/photo.jpg"), to, prompter), outcome);

    QCOMPARE(prompter.Unexpected(), 0);
    QCOMPARE(prompter.Pending(), 0);
    // "existing, Yes" gives 1 + 1 = 2 boxes, "existing, No" 1 + 0 = 1, and "new target" 0 + 1 = 1.
    int boxes = int(answers.size()) + (lastBox.isEmpty() ? 0 : 1);
    QCOMPARE(int(prompter.Boxes().size()), boxes);
    if (!answers.isEmpty()) {
        QCOMPARE(prompter.Boxes().front().text, to + " already exists.  Replace it?");
        QCOMPARE(prompter.Boxes().front().buttons, PromptButtons::YesNo);
    }
    if (!lastBox.isEmpty()) {
        QCOMPARE(prompter.Boxes().back().caption, QStringLiteral("Attachment Copy"));
        QCOMPARE(prompter.Boxes().back().text, QString(lastBox).replace("<t>", to));
    }
    if (after == "-")
        QVERIFY(!QFileInfo(to).isFile() || prepare == "link");
    else
        QCOMPARE(ReadAll(to), after);
    // Nothing is ever written through a link.
    QCOMPARE(ReadAll(Path("elsewhere/old.jpg")), QByteArray("old picture"));
    QVERIFY(!QFileInfo::exists(Path("elsewhere/gone.jpg")));
    // Matters most for the "onto itself" rows, where opening the target for writing would empty
    // the source.
    if (prepare != "no source")
        QCOMPARE(ReadAll(Path("work/Attach/photo.jpg")), QByteArray("new picture"));
    // Only a finished copy moves the remembered folder, here from "elsewhere" to "out"; a refusal
    // or failure leaves it alone.
    QCOMPARE(App.Cfg.LastAttachCopyPath,
             outcome == AttachmentCopyOutcome::Copied ? QFileInfo(to).absolutePath() : lastBefore);
}

void TestAttachmentCopy::startsOutsideWorkAndProgramDirs_data() {
    QTest::addColumn<QString>("last"); // "<d>" is the test folder
    QTest::addColumn<bool>("kept");
    QTest::newRow("an existing folder") << "<d>/elsewhere" << true;
    QTest::newRow("with a trailing slash") << "<d>/elsewhere/" << true;
    QTest::newRow("the program's folder") << "<d>/prog" << false;
    QTest::newRow("the work directory") << "<d>/work" << false;
    QTest::newRow("inside the work directory") << "<d>/work/Attach" << false;
    QTest::newRow("missing") << "<d>/gone" << false;
    // A relative folder would depend on the current directory, so it is not accepted even though a
    // folder of that name exists in the test folder.
    QTest::newRow("relative") << "elsewhere" << false;
    QTest::newRow("a file") << "<d>/elsewhere/old.jpg" << false;
}

void TestAttachmentCopy::startsOutsideWorkAndProgramDirs() {
    QFETCH(QString, last);
    QFETCH(bool, kept);
    App.Cfg.LastAttachCopyPath = QString(last).replace("<d>", Dir->path());
    const QString start = AttachmentCopyStartDir(App);
    if (kept) {
        QCOMPARE(start, Path("elsewhere"));
    } else {
        // The fallback folder itself is left open. It must be an existing folder outside the test
        // folder, which also rules out "prog" and "work".
        QVERIFY(start != Path("elsewhere") && !start.startsWith(Dir->path()));
        QVERIFY(QFileInfo(start).isDir());
    }
}

void TestAttachmentCopy::relativeTargetCountsFromStart() {
    // init() set the start to "elsewhere". The folder "sub" does not exist there, so resolving a
    // target does not depend on its folder being present.
    QCOMPARE(AttachmentCopyTarget(App, "sub/photo.jpg"), Path("elsewhere/sub/photo.jpg"));
    QCOMPARE(AttachmentCopyTarget(App, Path("out/x.jpg")), Path("out/x.jpg"));
}

QTEST_GUILESS_MAIN(TestAttachmentCopy)
#include "tst_attachment_copy.moc"
