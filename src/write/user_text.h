#pragma once
// "Stamps.Rvl": fixed records of named texts the reply editor can insert. Records are never removed
// or reused; deleting clears Active. Every change writes a new file of the whole records.
#include "write/text_files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

inline constexpr char kUserTextFileName[] = "Stamps.Rvl";

struct UserTextRecord {
    static constexpr int kSize = 2553;
    static constexpr int kActiveOffset = 0;
    static constexpr int kNameOffset = 1;
    static constexpr int kNameSize = 51;
    static constexpr int kTextOffset = 52;
    static constexpr int kTextSize = 2501;
    // Limits in stored bytes, leaving room for the NUL.
    static constexpr int kMaxNameBytes = 49;
    static constexpr int kMaxTextBytes = 2499;

    quint8 Active = 1; // any value but 0 is in use
    QByteArray Name;   // stored bytes up to the NUL (or the field's end)
    QByteArray Text;   // stored bytes up to the NUL; lines separated by "\r\n"

    bool InUse() const { return Active != 0; }
    // UTF-8 when the stored bytes are valid UTF-8, else the PC character set.
    QString NameText() const;
    QString TextText() const;

    // Reads a record from kSize bytes (fewer are zero-padded); nothing is read past a field.
    static UserTextRecord FromBytes(QByteArrayView bytes);
    // kSize bytes, each field zero-filled after its text; a field too long is cut to its limit.
    QByteArray ToBytes() const;
};

// The bytes stored for a name (line breaks become blanks) and a text (NULs become blanks), UTF-8.
// Callers compare their size with the limits before storing them.
QByteArray UserTextNameBytes(const QString &name);
QByteArray UserTextBodyBytes(const QString &text);
// The start of text whose UTF-8 fits maxBytes, cut at a whole character.
QString CutToUtf8Bytes(const QString &text, int maxBytes);

struct UserTextImport {
    bool Ok = false;
    QString Text;     // the file's start up to its first NUL, UTF-8 when valid, else the PC set
    bool Cut = false; // more was there than a user text holds
    QString Error;    // "Unable to read " + path + ": " + reason
};
// The start of a text file for a user text: no more than kMaxTextBytes once stored, cut at a whole
// character.
UserTextImport ReadUserTextImport(const QString &path);

struct UserTextEntry {
    QString Name;
    int Number = 0; // the record's position in the file, from 0
};

struct UserTextResult {
    bool Ok = false;
    int Number = -1; // the record written, for Append
    QString Error;   // for a message box: path and reason
};

class UserTextFile {
public:
    explicit UserTextFile(QString path);

    // A missing file loads as empty (Exists false); an existing one that cannot be read is an
    // error: "Unable to read " + path + ": " + reason. A file over 16 MB loads its whole records
    // within 16 MB and refuses every change.
    UserTextResult Load();

    const QString &Path() const { return FilePath; }
    bool Exists() const { return Present; }
    bool TooLarge() const { return Large; }
    // Whole records only; a torn tail is not counted.
    int RecordCount() const;
    // Active records in file order.
    QList<UserTextEntry> ActiveRecords() const;
    UserTextRecord Record(int number) const;

    // Each of these writes a new file of the whole records (others byte for byte) renamed into
    // place; on failure the file and this object are unchanged.
    UserTextResult Append(const UserTextRecord &record); // after the last whole record
    UserTextResult Rewrite(int number, const UserTextRecord &record);
    UserTextResult Delete(int number); // Active := 0, the rest of the record untouched

private:
    UserTextResult Save(const QByteArray &bytes);

    QString FilePath;
    QByteArray Bytes; // whole records only
    bool Present = false;
    bool Large = false;
};
