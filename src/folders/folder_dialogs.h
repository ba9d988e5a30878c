#pragma once

#include "folders/folder_database.h"

#include <QByteArray>
#include <QObject>
#include <memory>

class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

// "AddFolder": the name of a new or renamed folder, at most 127 characters.
class TFolderNameDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kNameId = 102;
    TFolderNameDialog(QWidget *parent, const QByteArray &name);
    ~TFolderNameDialog() override;
    // The name entered (PC character set), or nothing on Cancel.
    std::optional<QByteArray> Exec();
    QDialog *Dialog() const { return Window.get(); }

private:
    std::unique_ptr<QDialog> Window;
    QLineEdit *Name = nullptr;
};

// Adds a folder through the name dialog; reports a failure. The new folder, or nothing.
std::optional<FolderEntry> AskNewFolder(QWidget *parent, FolderDatabase &db);

// "AddFolderMessage": picks the folder a message is added to; its New button adds folders.
class TPickFolderDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kListId = 102;
    static constexpr int kNewId = 103;
    TPickFolderDialog(QWidget *parent, FolderDatabase &db);
    ~TPickFolderDialog() override;
    // The chosen folder's ID, or -1 on Cancel.
    qint32 Exec();
    QDialog *Dialog() const { return Window.get(); }
    QListWidget *List() const { return Folders; }
    void Ok();
    void NewFolder();

private:
    FolderDatabase &Db;
    std::unique_ptr<QDialog> Window;
    QListWidget *Folders = nullptr;
    qint32 Chosen = -1;
};

// "Folder_CopyMove": the folder a stored message moves to.
class TMoveMessageDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kFolderId = 101;
    TMoveMessageDialog(QWidget *parent, const FolderDatabase &db, const QByteArray &header, qint32 folderId);
    ~TMoveMessageDialog() override;
    // The chosen folder's ID, or nothing on Cancel.
    std::optional<qint32> Exec();
    QDialog *Dialog() const { return Window.get(); }
    QComboBox *Folders() const { return Choice; }

private:
    std::unique_ptr<QDialog> Window;
    QComboBox *Choice = nullptr;
};

// "ViewMsgFolder": one stored message with its To, From, Subject and date.
class TFolderMessageDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kTextId = 102;
    static constexpr int kCopyId = 104;
    TFolderMessageDialog(QWidget *parent, const FolderDatabase &db, qint32 block);
    ~TFolderMessageDialog() override;
    void Exec();
    QDialog *Dialog() const { return Window.get(); }
    QPlainTextEdit *Text() const { return Body; }
    void Copy();

private:
    std::unique_ptr<QDialog> Window;
    QPlainTextEdit *Body = nullptr;
};

// The header field as a line shows it: PC characters, blanks trimmed.
QString HeaderText(const QByteArray &header, int offset, int size);
