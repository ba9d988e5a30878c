#pragma once
// The rules the configuration notebook applies before it stores anything. Each check returns the text
// of its refusal, or an empty string when the value may be stored.
#include "write/list_file.h"
#include "write/text_files.h"

#include <QString>
#include <QStringList>

// Whole decimal numbers only; blanks around the digits are allowed.
bool ParseWholeNumber(const QString &text, int *value);

QString CheckEditorRightMargin(const QString &text, int *value);
QString CheckWrapMargin(const QString &text, int *value);
QString CheckDaysToKeep(const QString &text, int *value);

// A directory setting: absolute, not a file, created when missing. The refusal reads
// prompt + " is invalid: " + path + " (" + reason + ")".
QString CheckDirectory(const QString &prompt, const QString &path);

// A command line whose first word is a program the program can start: "RVLVIEW.EXE" and "Internal"
// stand for programs of its own; anything else must be an executable found on the path.
QString CheckProgram(const QString &commandLine);

// Text of the INI or CFG file: one byte a character, so only Latin-1.
QString CheckSettingsText(const QString &label, const QString &text);
// Text that goes into a message: only what the PC character set holds.
QString CheckMessageText(const QString &label, const QString &text);
bool FitsPcSet(const QString &text);

// A file path for a command line: in double quotes when it holds a blank or a quote.
QString QuotedPath(const QString &path);

// The toolbar radio a ToolbarType text ticks: its first letter when it is one of D, K, L, M, N, S,
// else 'D'.
QChar ToolbarLetter(const QString &toolbarType);
// What is stored for the radio chosen: the stored text when its letter is unchanged, else the letter.
QString ToolbarTypeToStore(const QString &stored, QChar chosen);

// The sort order the Read page shows: 1 to 3 as they are, anything else 0.
int ShownSortOrder(int sortOrder);

// A skip list file written by the list-file rule: an empty list deletes the file.
TextWriteResult WriteSkipList(const QString &path, const ListFile &file);
