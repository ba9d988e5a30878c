#pragma once
#include <QString>

// Deletes every file of `dir` (not its subdirectories), but only when the directory holds a
// CONTROL.DAT (any case): a directory without one is not a packet directory and is left alone.
// Returns whether the directory was cleared and every file went.
bool ClearPacketDir(const QString &dir);
