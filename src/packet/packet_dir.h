#pragma once
#include <QString>

// Deletes every file of `dir` (not its subdirectories), but only when the directory holds a
// CONTROL.DAT (any case): a directory without one is not a packet directory and is left alone.
// Files go by their names on disk, so one whose name is not valid in the locale's encoding goes
// too. Returns whether the directory was cleared and every file went.
bool ClearPacketDir(const QString &dir);

// Deletes every file of `dir` (not its subdirectories) by its name on disk, whatever its bytes.
// Returns whether every file went.
bool RemoveFilesOf(const QString &dir);

// Removes `dir` and everything under it by the names on disk, whatever their bytes; links are
// removed, never followed (a link or file in the place of `dir` is removed itself), and
// directories an unpacker left without write or search permission are opened up first. Returns
// whether `dir` is gone (true when it did not exist).
bool RemoveDirTree(const QString &dir);
