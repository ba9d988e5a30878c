#pragma once
// Messages written to a text file the user chose: a new file, a file replaced, or an existing one
// appended to in its own encoding.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDevice;
class QFile;
class QSaveFile;

// Every write of an export goes through this layer, so that a test can make the disk stop after a
// number of bytes.
class ExportFileLayer {
public:
    virtual ~ExportFileLayer() = default;
    // False when not all of the bytes went out.
    virtual bool Write(QFileDevice &file, QByteArrayView bytes);
};

enum class ExportEncoding { Utf8, PcSet };

// The encoding an append keeps: UTF-8 when the bytes are valid UTF-8 or there are none, else the
// PC character set.
ExportEncoding EncodingOfBytes(QByteArrayView bytes);
// A line's bytes in the encoding, without a line end; a character the PC set lacks is "?".
QByteArray EncodeExportLine(const QString &line, ExportEncoding encoding);

struct ExportTarget {
    QString Path;
    bool Append = false;
    QString WorkDir;      // emptied when the packet closes
    QString ProgramDir;   // where the program's own data files are
    QStringList OwnFiles; // further files of the program (its INI and CFG files)
};

// Why messages cannot go to the target, or empty when they can: a directory, FIFO, device or
// socket; a file in the work directory; one of the program's own data files; for an append, an
// existing file that cannot be opened for writing or holds NUL bytes.
QString ExportTargetProblem(const ExportTarget &target);

// "Messages cannot be exported to " + path + ": " + reason
QString ExportTargetMessage(const QString &path, const QString &reason);
// "The message could not be written to " + path + ": " + reason
QString ExportWriteMessage(const QString &path, const QString &reason);

// One export: opened once, any number of messages, then Finish. A replaced file is written as a
// new file renamed over the old one at Finish; an append writes into the file and, when it
// fails or is abandoned, cuts the file back to the bytes it had.
class ExportWriter {
public:
    ExportWriter();
    ~ExportWriter(); // an export not finished is abandoned
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    // A missing file is created in either mode. False with the reason in Error.
    bool Open(const QString &path, bool append, ExportFileLayer *layer = nullptr);
    // Writes each line + CR LF. Ahead of it, when the file holds bytes: a final ^Z is written
    // over, a missing line end is added, then an empty line.
    bool WriteMessage(const QStringList &lines);
    // Puts the file in place; false with the reason in Error. A failed export is abandoned.
    bool Finish();
    // Drops what this export wrote.
    void Abandon();

    bool IsOpen() const { return Opened; }
    const QString &Path() const { return FilePath; }
    bool Appending() const { return Append; }
    ExportEncoding Encoding() const { return Enc; }
    const QString &Error() const { return Why; }

private:
    bool Put(QByteArrayView bytes);
    bool FlushPending();
    bool Fail(const QString &reason);

    QString FilePath;
    bool Append = false;
    bool Opened = false;
    bool Failed = false;
    ExportEncoding Enc = ExportEncoding::Utf8;
    ExportFileLayer Plain;
    ExportFileLayer *Layer = &Plain;
    std::unique_ptr<QFile> AppendFile;
    std::unique_ptr<QSaveFile> NewFile;
    qint64 OldSize = 0;        // the appended file's size before the export
    bool OldEndOfFile = false; // it ended in a ^Z, written over by the first message
    bool HoldsBytes = false;
    bool EndsInLineEnd = true;
    QByteArray Pending; // gathered so that many small messages make few writes
    QString Why;
};

// The state of an export of several messages, handed from message to message.
struct ExportRun {
    qint32 Block = -1; // of the message to export now
    bool Last = false; // this message ends the run
    // Set by the first message: false when the user cancelled the file choice or a write failed,
    // which ends the run.
    bool Going = true;
    bool IncludeHeader = false;
    std::unique_ptr<ExportWriter> Writer; // open once the file was chosen
};
