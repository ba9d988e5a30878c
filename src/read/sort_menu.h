#pragma once

class FrameServices;

// Checks the frame's sort command (5555–5558) that matches a message list's sort mode and unchecks
// the others; the reader and its quick list share the one set of menu items.
void CheckSortActions(FrameServices &frame, int mode);
