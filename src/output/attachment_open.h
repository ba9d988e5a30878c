#pragma once
// How a received attachment is opened: the program its extension is associated with in section
// "Extensions" of the settings file, else the desktop's handler for its type.
#include <QString>
#include <QStringList>

enum class AttachmentOpenKind {
    Program,   // Program with Arguments (the file's full path the last, one argument)
    Desktop,   // the desktop's handler for the file's type
    Associate, // the entry names no program ("NONE", one word): ask for one
    NoProgram, // no extension and no handler
    Refused,   // a program type with no association of its own: never run from the packet
};

struct AttachmentOpenPlan {
    AttachmentOpenKind Kind = AttachmentOpenKind::NoProgram;
    QString Program;
    QStringList Arguments;
    QString Extension; // without the dot
    QString Entry;     // the "Extensions" value; empty when there is none
};

// The plan for the file at path, given section "Extensions" of iniPath.
AttachmentOpenPlan PlanAttachmentOpen(const QString &iniPath, const QString &path);

// Whether the file's type (by its name and content) is a program.
bool IsProgramFile(const QString &path);

// The association written when the user picks a program: the path (quoted when it holds a blank),
// " ^.", the extension.
QString AssociationValue(const QString &program, const QString &extension);
bool WriteAssociation(const QString &iniPath, const QString &extension, const QString &program);

// The words a start shows in its failure box.
QString PlanCommandText(const AttachmentOpenPlan &plan);
