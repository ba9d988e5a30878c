#pragma once
#include <QString>

class QListWidget;
class QListWidgetItem;
class QWidget;

// The directory picker "DIRECTORYPICKER": list 103 shows the files and subdirectories of the
// current directory, static 121 the directory itself; a double click on a directory enters it
// (listing directories only from then on). OK gives the directory, without a trailing separator,
// in path and returns true; Cancel leaves path alone. path starts the picker when it names a
// directory, else the process's current directory does. With disableOwner the parent's own parent
// is disabled while the picker runs.
bool PickDirectory(QWidget *parent, QString &path, const QString &prompt, bool disableOwner = false);

// Control ids shared by the picker and the packet manager's directory list.
constexpr int kDirectoryListId = 103;
constexpr int kDirectoryTextId = 121;

// Fills list with "[..]" (unless dir is the root) and "[name]" for each subdirectory, then with
// withFiles the file names; directory lines carry their path for DirectoryOfItem.
void FillDirectoryList(QListWidget *list, const QString &dir, bool withFiles);
// The same listing with only the files matching the wildcard filePattern, ignoring case.
void FillDirectoryList(QListWidget *list, const QString &dir, bool withFiles, const QString &filePattern);
// The directory a line stands for; empty for a file line.
QString DirectoryOfItem(const QListWidgetItem *item);
// path as a clean absolute directory when it is one, else fallback.
QString ExistingDirectory(const QString &path, const QString &fallback);
