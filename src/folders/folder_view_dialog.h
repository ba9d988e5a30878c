/*
 * Holds one folder's messages in a list model and drives the folder manager window that shows
 * them. The model keeps the messages by value and builds a line from a header when the view asks
 * for it. The dialog owns its database object and its window, while its control pointers refer
 * into that window and can be null. The button actions are public methods that work on the current
 * row, so they can be called without a click.
 */
#pragma once

#include "folders/folder_database.h"

#include <QAbstractListModel>
#include <QObject>
#include <memory>

class FrameServices;
class QDialog;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;

// The lines of a folder's messages, made only when a row is shown.
class FolderMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FolderMessageModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void SetMessages(QList<FolderMessage> messages, bool subjectFirst);
    void RemoveRow(int row);
    // The row is not checked and must be below rowCount(). The reference lasts until the next
    // SetMessages() or RemoveRow().
    const FolderMessage &At(int row) const { return Messages[row]; }
    // A valid parent is a message, and in a flat list a message has no children.
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(Messages.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    // A message's line: three 25-character fields.
    static QString Line(const QByteArray &header, bool subjectFirst);

private:
    QList<FolderMessage> Messages;
    bool SubjectFirst = false;
};

// "Folder_View", the folder manager: the folders, their messages, a preview and what can be done
// with a stored message.
class TFolderViewDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kFoldersId = 101;
    static constexpr int kMessagesId = 102;
    static constexpr int kPreviewId = 105;
    static constexpr int kHeadingId = 222;
    static constexpr int kNewFolderId = 107;
    static constexpr int kRenameFolderId = 108;
    static constexpr int kDeleteFolderId = 115;
    static constexpr int kReadId = 109;
    static constexpr int kDeleteMessageId = 111;
    static constexpr int kMoveId = 113;
    static constexpr int kPrintId = 110;
    static constexpr int kCopyId = 112;
    static constexpr int kReplyId = 116;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpContext = 1057;
    // The words stand over the 25-character columns that Line() makes with the subject first.
    static inline const QString kSubjectFirstHeading =
        QStringLiteral("Subject                  To                       From");

    explicit TFolderViewDialog(FrameServices &frame);
    ~TFolderViewDialog() override;

    void Exec();
    QDialog *Dialog() const { return Window.get(); }
    QListWidget *Folders() const { return FolderList; }
    QListView *Messages() const { return MessageList; }
    FolderMessageModel *Model() const { return MessageModel; }
    QPlainTextEdit *Preview() const { return PreviewText; }
    FolderDatabase &Database() { return Db; }

    void SelectFolder(int row);
    void SelectMessage(int row);
    void NewFolder();
    void RenameFolder();
    void DeleteFolder();
    void ReadMessage();
    void DeleteMessage();
    void MoveMessage();
    void PrintMessage();
    void Copy();
    void Reply();
    // Writes the message with its heading to the next "Folder$$." file; its path, or empty.
    QString WriteViewerFile(qint32 block);

private:
    void ListMessages();
    void ShowPreview();
    int SelectedMessageRow() const;
    qint32 CurrentFolderId() const;

    FrameServices &Frame;
    // Lent by reference to the dialogs opened from here, so it has to outlive them.
    FolderDatabase Db;
    std::unique_ptr<QDialog> Window;
    QListWidget *FolderList = nullptr;
    QListView *MessageList = nullptr;
    // A child of this object, not of the window; null if the window could not be loaded.
    FolderMessageModel *MessageModel = nullptr;
    QPlainTextEdit *PreviewText = nullptr;
    QLabel *Heading = nullptr;
    // Raised before use, so the first viewer file ends in 1.
    quint32 ViewerCounter = 0;
};
